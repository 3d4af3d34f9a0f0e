/*
 * These tests tap the launcher's main window and check when the five-zone sequence asks to quit,
 * reports a failure or goes on waiting. Start writes the setting, installs the message box handler
 * and creates the window, so it has to run before the first Tap. The handler records each box in
 * m_boxes and answers it with the current m_answer. The tests read m_boxes straight after a tap
 * without running a message loop, so they rely on the tap being handled before Tap returns.
 */
#include "MainWindowFixture.h"

#include "platform/core/WideString.h"
#include "platform/window/MessageBoxPolicy.h"
#include "shell/ServiceTapSequence.h"

namespace {

using launcher::shell::ServiceTapSequence;

// A tap in the middle of each zone, and one elsewhere.
constexpr POINT kZone[ServiceTapSequence::kLength] = { { 88, 40 }, { 18, 130 }, { 18, 265 }, { 18, 400 }, { 88, 463 } };
constexpr POINT kElsewhere { 400, 240 };

// The hidden way out, tapped on the launcher's main window; the message
// boxes are answered by the test and remembered as "caption: text".
class ServiceTaps : public testing_support::MainWindowTest {
protected:
    void Start(const std::string& setting = "")
    {
        Configure(setting);
        // Installed before the window is made, so a box raised during creation is answered here as
        // well.
        ce::MessageBoxPolicy::SetHandler([this](const ce::MessageBoxPolicy::Record& box) {
            m_boxes.push_back(ce::Utf8FromWide(box.caption) + ": " + ce::Utf8FromWide(box.text));
            // Read at the moment of each box, so a test can change the answer between two taps.
            return m_answer;
        });
        CreateMainWindow();
        // Boxes from creating the window are dropped; the tests count only those caused by taps.
        m_boxes.clear();
    }

    void Tap(POINT point)
    {
        Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
        Send(WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
    }
    void TapZones(std::initializer_list<int> zones)
    {
        for (int zone : zones)
            Tap(kZone[zone]);
    }

    std::vector<std::string> m_boxes;
    int m_answer { IDNO };
};

const std::string kQuit = "Launcher: Quit?";
const std::string kTryAgain = "Authentication Failed: Try again";

TEST_F(ServiceTaps, TheSetOrderAsksToQuitWhateverIsTappedBetweenAndNoGoesBackToIdle)
{
    Start();
    Tap(kElsewhere);
    // The usual order is 2, 0, 3, 4, 1. The taps elsewhere before and between these neither count
    // nor reset the sequence, so zone 1 below is still its fifth tap.
    TapZones({ 2, 0 });
    Tap(kElsewhere);
    Tap(kElsewhere);
    TapZones({ 3, 4 });
    EXPECT_TRUE(m_boxes.empty());
    TapZones({ 1 });
    EXPECT_EQ(m_boxes, (std::vector<std::string> { kQuit }));
    EXPECT_FALSE(Launcher().ServiceTaps().Matched());
    EXPECT_EQ(Launcher().ServiceTaps().Count(), 0);
    Tap(kElsewhere);
    EXPECT_EQ(m_boxes.size(), 1u) << "back to idle";
}

TEST_F(ServiceTaps, AnyWrongPositionFailsAndTheNextZoneTapBeginsAfresh)
{
    Start();
    // The first five rows each get one position wrong, from the first to the fifth; the last row
    // is the usual order backwards.
    const std::vector<std::vector<int>> wrong = {
        { 0, 0, 3, 4, 1 },
        { 2, 1, 3, 4, 1 },
        { 2, 0, 2, 4, 1 },
        { 2, 0, 3, 3, 1 },
        { 2, 0, 3, 4, 0 },
        { 1, 4, 3, 0, 2 },
    };
    for (const auto& sequence : wrong) {
        m_boxes.clear();
        for (int zone : sequence)
            Tap(kZone[zone]);
        // One box and a count of zero show that the verdict waits for the fifth tap. Had the first
        // row failed at its first tap, the four taps after it would have left a count of 4.
        EXPECT_EQ(m_boxes, (std::vector<std::string> { kTryAgain }));
        EXPECT_EQ(Launcher().ServiceTaps().Count(), 0);
    }
    m_boxes.clear();
    TapZones({ 2 });
    EXPECT_EQ(Launcher().ServiceTaps().Count(), 1) << "the sixth zone tap starts a new sequence";
    TapZones({ 0, 3, 4, 1 });
    EXPECT_EQ(m_boxes, (std::vector<std::string> { kQuit }));
}

TEST_F(ServiceTaps, FourTapsWaitForTheFifthHoweverLateItComes)
{
    Start();
    TapZones({ 2, 0, 3, 4 });
    RunUntilIdle();
    for (int i = 0; i < 20; ++i)
        Tap(kElsewhere);
    EXPECT_TRUE(m_boxes.empty());
    TapZones({ 1 });
    EXPECT_EQ(m_boxes, (std::vector<std::string> { kQuit }));
}

TEST_F(ServiceTaps, YesLeavesToTheDesktopAndEveryLaterTapAsksAgain)
{
    Start();
    m_answer = IDYES;
    TapZones({ 2, 0, 3, 4, 1 });
    // Leaving cannot start the desktop shell here: the launcher says so
    // and stays.
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0], kQuit);
    // rfind with position 0 matches only at the start of the text, so the error number that
    // follows may vary.
    EXPECT_EQ(m_boxes[1].rfind("Launcher: explorer excute failed [err:", 0), 0u) << m_boxes[1];
    EXPECT_TRUE(Launcher().ServiceTaps().Matched());
    m_answer = IDNO;
    Tap(kElsewhere);
    EXPECT_EQ(m_boxes.back(), kQuit);
    Tap(kElsewhere);
    EXPECT_EQ(m_boxes.back(), kQuit) << "No went back to idle";
    // Quit, the failed start and Quit again make three. The last text alone would not show that
    // the second tap elsewhere added no box.
    EXPECT_EQ(m_boxes.size(), 3u);
}

TEST_F(ServiceTaps, TheSettingChoosesTheOrderAndAMalformedOneKeepsTheUsualOrder)
{
    struct Case {
        const char* setting;
        std::initializer_list<int> order;
    };
    // The first two rows are valid, with blanks and a repeated zone allowed. The others have no
    // value, four or six numbers, a number outside 0 to 4, an empty item, letters or no commas,
    // and the usual order must still work.
    const Case cases[] = {
        { "servicetaps=0,1,2,3,4\r\n", { 0, 1, 2, 3, 4 } },
        { "servicetaps = 4, 4 ,1,0, 3\r\n", { 4, 4, 1, 0, 3 } },
        { "", { 2, 0, 3, 4, 1 } },
        { "servicetaps=\r\n", { 2, 0, 3, 4, 1 } },
        { "servicetaps=0,1,2,3\r\n", { 2, 0, 3, 4, 1 } },
        { "servicetaps=0,1,2,3,4,0\r\n", { 2, 0, 3, 4, 1 } },
        { "servicetaps=0,1,2,3,5\r\n", { 2, 0, 3, 4, 1 } },
        { "servicetaps=0,1,-2,3,4\r\n", { 2, 0, 3, 4, 1 } },
        { "servicetaps=0,1,,3,4\r\n", { 2, 0, 3, 4, 1 } },
        { "servicetaps=a,b,c,d,e\r\n", { 2, 0, 3, 4, 1 } },
        { "servicetaps=01234\r\n", { 2, 0, 3, 4, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Start(c.setting);
        TapZones(c.order);
        EXPECT_EQ(m_boxes, (std::vector<std::string> { kQuit }));
        // Each round makes its own main window, so this one has to go before the next Start.
        EndMainWindow();
    }
}

}

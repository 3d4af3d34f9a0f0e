#include "ProgramsFixture.h"

#include "base/MessageCatalogue.h"
#include "platform/window/MessageBoxPolicy.h"
#include "programs/ProgramTexts.h"

namespace {

using namespace launcher;
using launcher::programs::ProgramController;
using testing_support::Delivery;
using testing_support::ProgramsTest;
using testing_support::Via;

class ProgramControl : public ProgramsTest {};

// The main window belongs to the controller object and goes away with it: whoever calls Instance
// after Release must set it again before relying on it.
TEST_F(ProgramControl, InstanceMakesOneControllerUntilReleasedAndThenAFreshOne)
{
    ProgramController* first = ProgramController::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ProgramController::Instance(), first);
    EXPECT_EQ(first->MainWindow(), m_main);

    // The second call runs with no controller left and has to be harmless.
    ProgramController::Release();
    ProgramController::Release();
    // The new pointer is not compared with the old one, since the allocator may hand out the same
    // address again. The missing main window is what proves a new object.
    ProgramController* fresh = ProgramController::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->MainWindow(), nullptr) << "a new controller has no main window yet";
}

TEST_F(ProgramControl, FindWindowByNameTriesTheClassFirstAndThenTheTitle)
{
    HWND task_bar = m_programs.Start(u"HHTaskBar", u"");
    HWND call_program = m_programs.Start(u"QuilmetMain", u"Quilmet");
    // One window has LinkAgent as its class and the next has it as its title. Only a lookup that
    // prefers the class returns this one for "LinkAgent".
    HWND modem_by_class = m_programs.Start(u"LinkAgent", u"Modem");
    m_programs.Start(u"ModemTitle", u"LinkAgent");

    struct Case {
        const char16_t* name;
        HWND found;
    };
    // "Quilmet" matches no class, because that window's class is QuilmetMain, so it is found by
    // its title. The lower-case spelling finds it as well, and a name with no window gives null.
    const Case cases[] = {
        { u"HHTaskBar", task_bar },
        { u"Quilmet", call_program },
        { u"quilmet", call_program },
        { u"LinkAgent", modem_by_class },
        { u"TextInbox", nullptr },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Controller().FindWindowByName(c.name), c.found) << ce::Utf8FromWide(c.name);
}

TEST_F(ProgramControl, PostToWindowPostsOnlyWithANameAMessageAndAWindow)
{
    m_programs.Start(u"HealthWatch", u"Checker");
    m_programs.Start(u"TextInbox");

    struct Case {
        const char16_t* name;
        UINT message;
        bool posted;
        const char* receiver;
    };
    // The refused cases each lack one thing: an empty or null name, message 0 although TextInbox
    // runs, and a name whose program was not started. The receiver is the window's title where it
    // has one, so HealthWatch is logged as Checker.
    const Case cases[] = {
        { u"HealthWatch", WM_DESTROY, true, "Checker" },
        { u"TextInbox", WM_PROGRAM_QUIT, true, "TextInbox" },
        { u"", WM_DESTROY, false, nullptr },
        { nullptr, WM_DESTROY, false, nullptr },
        { u"TextInbox", 0, false, nullptr },
        { u"TariffBox", WM_PROGRAM_QUIT, false, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? ce::Utf8FromWide(c.name) : "(null)");
        m_programs.Clear();
        EXPECT_EQ(Controller().PostToWindow(c.name, c.message, 7, -7), c.posted);
        // An empty log at this point rules out a send, which would already have been delivered.
        EXPECT_TRUE(m_programs.Log().empty()) << "nothing is delivered before the queue runs";
        m_programs.RunUntilIdle();
        std::vector<Delivery> expected;
        // A null receiver leaves the expected list empty, so a refused post must reach no window
        // at all.
        if (c.receiver)
            expected.push_back(Delivery { c.receiver, c.message, 7, -7, Via::Post });
        EXPECT_EQ(Deliveries(m_programs.Log()), expected);
    }
}

TEST_F(ProgramControl, ShowErrorSendsTheCodePageTextToTheCallProgramAndOpensNoPopup)
{
    HWND call_program = m_programs.Start(u"Quilmet");
    const std::string text = Ansi("\r\nSD카드를 인식할 수 없습니다.");
    // Guards the test's own input: 11 Hangul syllables at 2 bytes each make 22, and CR, LF, "SD",
    // three spaces and the full stop make 8 more. As UTF-8 the same text would take 41 bytes, so
    // the size shows that the conversion took place.
    ASSERT_EQ(text.size(), 30u);

    // The result 1 means that the call program took the text. Without that program the result is 0
    // and the launcher's own popup is used.
    EXPECT_EQ(Controller().ShowError(text.c_str()), 1);
    m_programs.RunUntilIdle();

    auto received = m_programs.Log({ WM_COPYDATA });
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].hwnd, call_program);
    EXPECT_TRUE(received[0].sent) << "the launcher waits until the call program has the text";
    EXPECT_EQ(received[0].wParam, 0u);
    EXPECT_EQ(received[0].copy_kind, COPYDATA_ERROR_TEXT);
    EXPECT_EQ(received[0].copy_bytes, text) << "the code-page bytes, without terminator";
    EXPECT_EQ(Deliveries(m_programs.LogOf(m_main)), std::vector<Delivery> {}) << "the launcher itself shows nothing";
    EXPECT_FALSE(IsWindowVisible(m_main));
    EXPECT_TRUE(ce::MessageBoxPolicy::History().empty());
}

// The fallback of ShowError. Another program is running, but neither its class nor its title is
// the call program's, so it must not receive the text.
TEST_F(ProgramControl, ShowErrorWithoutTheCallProgramBringsUpTheLauncherAndItsPopup)
{
    m_programs.Start(u"NotTheCallProgram", u"Meter");
    const std::string text = Ansi("\r\nSD카드를 인식할 수 없습니다.");

    EXPECT_EQ(Controller().ShowError(text.c_str()), 0);

    EXPECT_TRUE(IsWindowVisible(m_main));
    EXPECT_EQ(GetForegroundWindow(), m_main);
    // Collects just the two message kinds whose order matters. The window has to be shown and in
    // front before the popup's three messages arrive: open, buttons, text.
    std::vector<UINT> order;
    for (const auto& received : m_programs.LogOf(m_main)) {
        if (received.message == WM_SHOWWINDOW || received.message == WM_SCREEN_STATE)
            order.push_back(received.message);
    }
    EXPECT_EQ(order, (std::vector<UINT> { WM_SHOWWINDOW, WM_SCREEN_STATE, WM_SCREEN_STATE, WM_SCREEN_STATE }))
        << "shown before the popup opens";
    const std::vector<Delivery> expected = {
        { "Launcher", WM_SCREEN_STATE, SCREEN_OPEN, SCREEN_ID_POPUP, Via::Send },
        { "Launcher", WM_SCREEN_STATE, SCREEN_POPUP_BUTTONS, POPUP_BUTTONS_OK, Via::Send },
        { "Launcher", WM_SCREEN_STATE, SCREEN_POPUP_TEXT, 0, Via::Send },
    };
    auto screen = Deliveries(m_programs.Log({ WM_SCREEN_STATE }));
    ASSERT_EQ(screen.size(), 3u);
    // The third lParam carries the text itself and has no fixed value to compare with, so it is
    // cleared here and the text is checked through PopupTexts below.
    screen[2].lParam = 0;
    EXPECT_EQ(screen, expected);
    EXPECT_EQ(PopupTexts(), std::vector<ce::WString> { u"\r\nSD카드를 인식할 수 없습니다." });
    EXPECT_TRUE(m_programs.Log({ WM_COPYDATA }).empty());

    m_programs.RunUntilIdle();
    EXPECT_EQ(m_programs.Log({ WM_SCREEN_STATE }).size(), 3u) << "nothing more is posted";
}

TEST_F(ProgramControl, ShowErrorPassesEmptyAndMissingTextsOn)
{
    // No call program runs yet, so each call sends the popup's three messages. The text message is
    // the third of each group, hence indexes 2 and 5 out of 6.
    EXPECT_EQ(Controller().ShowError(""), 0);
    EXPECT_EQ(Controller().ShowError(nullptr), 0);
    auto texts = m_programs.Log({ WM_SCREEN_STATE });
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[2].text, ce::WString()) << "an empty text is still a text";
    EXPECT_EQ(texts[5].lParam, 0) << "no text at all is sent as 0";

    m_programs.Start(u"Quilmet");
    // A record has no way to say "no text", so towards the call program a null text becomes a
    // record of zero bytes.
    EXPECT_EQ(Controller().ShowError(nullptr), 1);
    auto records = m_programs.Log({ WM_COPYDATA });
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].copy_kind, COPYDATA_ERROR_TEXT);
    EXPECT_EQ(records[0].copy_bytes, "");
}

// The popup is not closed between the two calls. The second error must neither be dropped nor wait
// for the first, and both texts show up in the order reported.
TEST_F(ProgramControl, TwoErrorsInARowGiveTheOpenPopupTheSecondText)
{
    Controller().ReportError(programs::error_texts::kDmbFailed);
    Controller().ReportError(programs::error_texts::kNavigationFailed);
    EXPECT_EQ(PopupTexts(),
        (std::vector<ce::WString> { u"\r\nDMB를 실행할 수 없습니다.", u"\r\n카트립를 실행할 수 없습니다." }));
}

TEST_F(ProgramControl, ReportErrorHandsTheCallProgramTheTextInTheSystemCodePage)
{
    m_programs.Start(u"Quilmet");
    struct Case {
        const char16_t* text;
        const char* utf8;
    };
    // ReportError takes wide text and converts it before the call program gets it. The wording is
    // spelled out again here, so a changed constant fails as well as a wrong conversion. The empty
    // text still has to produce a record.
    const Case cases[] = {
        { programs::error_texts::kNavigationLocked, "\r\n카트립 사용이 제한된 상태입니다." },
        { programs::error_texts::kDmbLocked, "\r\nDMB 사용이 제한된 상태입니다." },
        { programs::error_texts::kCallProgramFailed, "\r\n콜 프로그램을 실행할 수 없습니다." },
        { programs::error_texts::kDmbFailed, "\r\nDMB를 실행할 수 없습니다." },
        { programs::error_texts::kNavigationFailed, "\r\n카트립를 실행할 수 없습니다." },
        { programs::error_texts::kSdCardUnreadable, "\r\nSD카드를 인식할 수 없습니다." },
        { u"", "" },
    };
    for (const Case& c : cases) {
        m_programs.Clear();
        EXPECT_EQ(Controller().ReportError(c.text), 1);
        auto records = m_programs.Log({ WM_COPYDATA });
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].copy_bytes, Ansi(c.utf8)) << c.utf8;
    }
}

// Unlike window names, item titles are compared with their case. A prefix, a trailing blank, an
// empty title and a null title all give -1.
TEST_F(ProgramControl, FindItemComparesWholeTitlesWithTheirCase)
{
    EXPECT_EQ(Controller().FindItem(u"dmb"), -1) << "no table yet";
    // "dmb" stands at index 1 and again at index 3, and the search must return the first of them.
    LoadItems({
        { .title = "kaTrip" },
        { .title = "dmb" },
        { .title = "callservice" },
        { .title = "dmb" },
    });
    struct Case {
        const char16_t* title;
        int index;
    };
    const Case cases[] = {
        { u"kaTrip", 0 },
        { u"dmb", 1 },
        { u"callservice", 2 },
        { u"DMB", -1 },
        { u"katrip", -1 },
        { u"dm", -1 },
        { u"dmb ", -1 },
        { u"", -1 },
        { nullptr, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Controller().FindItem(c.title), c.index) << (c.title ? ce::Utf8FromWide(c.title) : "(null)");
}

TEST_F(ProgramControl, NotifyVolumeTellsTheThreeProgramsInTheirOrderAndHowItIsAsked)
{
    LoadItems({});
    Settings().SetVolume(6);
    // Started in the reverse of the expected order, so the order of the notices can only come from
    // the controller and not from the order in which the windows were made.
    m_programs.Start(u"SETUP");
    m_programs.Start(u"DMBPLAYER");
    m_programs.Start(u"SDL_ipc", u"VXRoad");

    struct Case {
        ProgramController::NavigationNotice navigation;
        std::vector<Delivery> expected;
    };
    // The argument changes only how the navigation program is told: posted, sent, or not at all.
    // The other two programs get a post in every case.
    const Case cases[] = {
        { ProgramController::NavigationNotice::Posted,
            {
                { "VXRoad", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 6, Via::Post },
                { "DMBPLAYER", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 6, Via::Post },
                { "SETUP", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 6, Via::Post },
            } },
        { ProgramController::NavigationNotice::SentAndWaited,
            {
                { "VXRoad", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 6, Via::Send },
                { "DMBPLAYER", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 6, Via::Post },
                { "SETUP", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 6, Via::Post },
            } },
        { ProgramController::NavigationNotice::Skipped,
            {
                { "DMBPLAYER", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 6, Via::Post },
                { "SETUP", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 6, Via::Post },
            } },
    };
    for (const Case& c : cases) {
        m_programs.Clear();
        Controller().NotifyVolume(c.navigation);
        m_programs.RunUntilIdle();
        EXPECT_EQ(OthersReceived({ WM_LAUNCHER_NOTIFY }), c.expected);
    }
}

TEST_F(ProgramControl, NotifyVolumeReachesTheNavigationProgramOnlyByItsClassAndTitle)
{
    LoadItems({});
    Settings().SetVolume(2);
    // Each window matches in one half only, the first by title and the second by class. A lookup
    // that accepted either half would deliver a notice here.
    m_programs.Start(u"OtherClass", u"VXRoad");
    m_programs.Start(u"SDL_ipc", u"Other");

    Controller().NotifyVolume();
    m_programs.RunUntilIdle();
    EXPECT_TRUE(OthersReceived({ WM_LAUNCHER_NOTIFY }).empty());
}

}

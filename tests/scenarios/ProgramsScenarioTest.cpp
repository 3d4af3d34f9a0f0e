#include "Terminal.h"

#include "platform/core/CodePage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using testing_support::kSelfCheck;
using testing_support::Received;
using testing_support::SameRegion;

// The items of the sample, by the middle of their buttons (the self-check's
// is the terminal's).
constexpr POINT kNavigation { 125, 176 };
constexpr POINT kCallCenter { 491, 176 };
constexpr POINT kPopupOk { 400, 342 };
constexpr RECT kWholeScreen { 0, 0, 800, 480 };

class Programs : public testing_support::TerminalScenario {
protected:
    // The navigation program's window fills the screen.
    bool NavigationInFront() const
    {
        return SameRegion(Screen(), FullScreen(u"\\ResidentFlash\\programs\\res\\VXRoad.bmp"), kWholeScreen);
    }
    int CountRunning(const std::string& exe_name) const
    {
        std::string list = Termctl({ "ps" }).out;
        int count = 0;
        for (std::size_t at = list.find(" " + exe_name); at != std::string::npos;
             at = list.find(" " + exe_name, at + 1))
            ++count;
        return count;
    }
    static bool Has(const std::vector<Received>& received, UINT msg, DWORD wparam, std::int32_t lparam)
    {
        return std::any_of(received.begin(), received.end(),
            [&](const Received& m) { return m.msg == msg && m.wparam == wparam && m.lparam == lparam; });
    }
};

// The first tap starts the navigation program without arguments; once it
// runs, the next tap brings its window to the front and posts it the item's
// message, and starts nothing.
TEST_F(Programs, ATapStartsTheItemsProgramAndTheNextBringsItForward)
{
    StartLauncher();
    Tap(kNavigation.x, kNavigation.y);
    ASSERT_TRUE(WaitFor([&] { return Termctl({ "find", "--title", "VXRoad" }).exit_code == 0; }));
    EXPECT_EQ(CommandLinesOf("VXRoad.exe"), std::vector<std::string> { "[]" });
    EXPECT_TRUE(WaitFor([&] { return NavigationInFront(); }));

    // The launcher key brings the home screen back and tells the
    // navigation program so.
    ASSERT_EQ(Termctl({ "key", "launcher" }).exit_code, 0);
    ASSERT_TRUE(WaitFor([&] { return SameRegion(Screen(), HomeScreen(0, false), { 0, 0, 800, 100 }); }));
    EXPECT_TRUE(WaitFor([&] { return Has(ReceivedBy("VXRoad.exe"), 1325, 505, 0); }));

    Tap(kNavigation.x, kNavigation.y);
    EXPECT_TRUE(WaitFor([&] { return Has(ReceivedBy("VXRoad.exe"), 1124, 1, 0); }));
    EXPECT_TRUE(WaitFor([&] { return NavigationInFront(); }));
    EXPECT_EQ(CountRunning("VXRoad.exe"), 1);
    EXPECT_EQ(CommandLinesOf("VXRoad.exe").size(), 1u);
}

// Without the call program the launcher shows an item's error in its own
// popup, which OK closes; with the call program running the text goes to
// it instead, in the device's code page.
TEST_F(Programs, AnErrorShowsInThePopupWithoutTheCallProgramAndGoesToItWhenItRuns)
{
    SetUsageLock();
    StartLauncher();
    Tap(kSelfCheck.x, kSelfCheck.y);
    const std::vector<Layer> popup { { u"popup_bg.bmp", { 61, 62, 739, 418 } },
        { u"popup_icon.bmp", { 155, 119, 269, 264 } }, { u"popup_ok_nor.bmp", { 313, 305, 487, 380 } } };
    ce::DecodedImage with_popup = HomeScreen(0, false, popup);
    EXPECT_TRUE(WaitFor([&] { return SameRegion(Screen(), with_popup, { 61, 250, 739, 405 }); }));
    ce::DecodedImage screen = Screen();
    EXPECT_TRUE(SameRegion(screen, with_popup, { 155, 119, 269, 264 }));
    // The text is written in the popup's text area.
    EXPECT_FALSE(SameRegion(screen, with_popup, { 294, 115, 718, 235 }));

    Tap(kPopupOk.x, kPopupOk.y);
    EXPECT_TRUE(WaitFor([&] { return SameRegion(Screen(), HomeScreen(0, false), { 0, 0, 800, 400 }); }));

    RunProgram("\\ResidentFlash\\Quilmet\\Quilmet.exe");
    ASSERT_TRUE(WaitFor([&] { return Termctl({ "find", "--title", "Quilmet" }).exit_code == 0; }));
    ASSERT_EQ(Termctl({ "key", "launcher" }).exit_code, 0);
    ASSERT_TRUE(WaitFor([&] { return SameRegion(Screen(), HomeScreen(0, false), { 0, 100, 800, 400 }); }));
    Tap(kSelfCheck.x, kSelfCheck.y);

    std::string text = ce::AnsiFromWide(u"점검 프로그램이 응답하지 않습니다.");
    std::ostringstream hex;
    for (unsigned char c : text)
        hex << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
    auto error_sent = [&] {
        auto received = ReceivedBy("Quilmet.exe");
        return std::any_of(received.begin(), received.end(), [&](const Received& m) {
            return m.msg == WM_COPYDATA && m.sent && m.copydata_kind == 9006 && m.copydata_hex == hex.str();
        });
    };
    EXPECT_TRUE(WaitFor(error_sent));
    EXPECT_TRUE(SameRegion(Screen(), HomeScreen(0, false), { 0, 100, 800, 400 }));

    // The call-centre item posts its message to the call program.
    Tap(kCallCenter.x, kCallCenter.y);
    EXPECT_TRUE(WaitFor([&] { return Has(ReceivedBy("Quilmet.exe"), 1124, 2, 0); }));
}

// The backup message brings flash in line with the memory disk: a changed
// and a new file are copied, a deleted one goes from flash too, and the
// last position is never backed up.
TEST_F(Programs, TheBackupMessageCopiesChangedAndNewFilesAndRemovesDeletedOnes)
{
    StartLauncher();
    const std::string before_pos = m_device.ReadFile("ResidentFlash/VXRoad/User/pos.dat");
    m_device.WriteFile("kaTrip/VXRoad/Config/VXRoad.ini", "[Display]\r\nDayNight=Night\r\nViewMode=2D\r\n");
    m_device.WriteFile("kaTrip/VXRoad/Route/Home.rte", "Start=127.0276,37.4979\r\nGoal=126.8010,37.5587\r\n");
    m_device.WriteFile("kaTrip/VXRoad/User/pos.dat", "a position of this drive");
    std::filesystem::remove(m_device.Host("kaTrip/VXRoad/Img/Icons.dat"));

    TermctlResult post = Termctl({ "post", "--class", "LAUNCHER", "WM_USER+2900", "0", "0" });
    ASSERT_EQ(post.exit_code, 0) << post.err;
    ASSERT_TRUE(WaitFor([&] { return m_device.DebugLog().find("DoBackup Succ[") != std::string::npos; }));

    EXPECT_EQ(
        m_device.ReadFile("ResidentFlash/VXRoad/Config/VXRoad.ini"), "[Display]\r\nDayNight=Night\r\nViewMode=2D\r\n");
    EXPECT_EQ(
        m_device.ReadFile("ResidentFlash/VXRoad/Route/Home.rte"), m_device.ReadFile("kaTrip/VXRoad/Route/Home.rte"));
    EXPECT_FALSE(m_device.Exists("ResidentFlash/VXRoad/Img/Icons.dat"));
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/VXRoad/User/pos.dat"), before_pos);
    EXPECT_NE(m_device.DebugLog().find("DoBackup Succ[2], Fail[0]"), std::string::npos);
}

}

/*
 * Drives the screen manager with window messages and taps, then checks which screens it holds,
 * which area of the window waits to be painted and what colour single pixels get. The tests built
 * on ScreenManaging start with the home screen open, one item on it and a clean window. Taking the
 * waiting update also clears it, so a test that checks a repaint first takes away whatever its own
 * preparation left behind.
 */
#include "ScreenFixture.h"

#include "base/MessageCatalogue.h"
#include "ui/ScreenManager.h"

namespace {

using launcher::ui::ScreenManager;
using testing_support::ScreenTest;
using testing_support::TestItem;

constexpr std::uint32_t kNormal = 0x2ECC71;
constexpr std::uint32_t kPressed = 0xF1C40F;

ScreenManager& Screens()
{
    return *ScreenManager::Instance();
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ScreenManaging : public ScreenTest {
protected:
    ScreenManaging()
    {
        // An item outside the popup's rectangle.
        LoadItems({ TestItem { .x = 10, .y = 380, .w = 40, .h = 40 } });
        OpenHome();
        // Opening the home screen may leave an area to paint; taking it here keeps it out of the
        // first update a test looks at.
        TakeUpdate();
    }
};

TEST_F(ScreenManaging, ASecondOpenKeepsTheScreenThatIsOpen)
{
    auto* home = Screens().HomeScreen();
    ASSERT_NE(home, nullptr);
    OpenHome();
    EXPECT_EQ(Screens().HomeScreen(), home);
    OpenPopup(launcher::POPUP_BUTTONS_OK, u"first");
    auto* popup = Screens().Popup();
    // This open request carries no text. If it made a new popup, or reset the open one, the
    // pointer or the text "first" would change.
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_OPEN, launcher::SCREEN_ID_POPUP);
    EXPECT_EQ(Screens().Popup(), popup);
    EXPECT_EQ(popup->Text(), u"first");
}

TEST_F(ScreenManaging, OpenAndCloseRequestsByMessageCodeAndScreen)
{
    struct Case {
        const char* name;
        UINT message;
        WPARAM code;
        LPARAM screen;
        bool popup_open_before;
        bool popup_open_after;
    };
    const Case cases[] = {
        { "2028 opens", launcher::WM_SCREEN_STATE, launcher::SCREEN_OPEN, launcher::SCREEN_ID_POPUP, false, true },
        { "2027 opens", launcher::WM_SCREEN_REQUEST, launcher::SCREEN_OPEN, launcher::SCREEN_ID_POPUP, false, true },
        { "2154 opens nothing", launcher::WM_SCREEN_NOTIFY, launcher::SCREEN_OPEN, launcher::SCREEN_ID_POPUP, false,
            false },
        { "2028 closes", launcher::WM_SCREEN_STATE, launcher::SCREEN_CLOSE, launcher::SCREEN_ID_POPUP, true, false },
        { "2027 closes like 2028", launcher::WM_SCREEN_REQUEST, launcher::SCREEN_CLOSE, launcher::SCREEN_ID_POPUP, true,
            false },
        { "2154 closes nothing", launcher::WM_SCREEN_NOTIFY, launcher::SCREEN_CLOSE, launcher::SCREEN_ID_POPUP, true,
            true },
        { "an unknown screen opens nothing", launcher::WM_SCREEN_STATE, launcher::SCREEN_OPEN, 1002, false, false },
        { "an unknown screen closes nothing", launcher::WM_SCREEN_STATE, launcher::SCREEN_CLOSE, 999, true, true },
        { "a close of a closed popup does nothing", launcher::WM_SCREEN_STATE, launcher::SCREEN_CLOSE,
            launcher::SCREEN_ID_POPUP, false, false },
    };
    // The cases share one window and one manager, so each sets its own starting state instead of
    // relying on how the last one ended. "2154 closes nothing", for example, leaves the popup
    // open, and the next case needs it closed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.popup_open_before)
            OpenPopup(launcher::POPUP_BUTTONS_OK, u"");
        else
            Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_CLOSE, launcher::SCREEN_ID_POPUP);
        // Drops the repaint caused by the preparation, so the update taken below comes from the
        // message under test alone.
        TakeUpdate();
        Send(c.message, c.code, c.screen);
        EXPECT_EQ(Screens().Popup() != nullptr, c.popup_open_after);
        EXPECT_NE(Screens().HomeScreen(), nullptr);
        // Only a change repaints anything.
        EXPECT_EQ(!TakeUpdate().Nothing(), c.popup_open_before != c.popup_open_after);
    }
}

TEST_F(ScreenManaging, ClosingThePopupRepaintsExactlyWhatItCovered)
{
    OpenPopup(launcher::POPUP_BUTTONS_OK, u"text");
    TakeUpdate();
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_CLOSE, launcher::SCREEN_ID_POPUP);
    Update update = TakeUpdate();
    // The popup's rectangle is 678 by 356 pixels, centred in the 800 by 480 window: (800 - 678) /
    // 2 = 61 and (480 - 356) / 2 = 62. Right and bottom are exclusive.
    EXPECT_TRUE(SameRect(update.bounds, RECT { 61, 62, 739, 418 }));
    EXPECT_TRUE(update.erase);
}

TEST_F(ScreenManaging, ARepaintRequestRepaintsItsRectangleOrTheWholeWindow)
{
    // The message carries the address of this local, so the rectangle has to stay in scope until
    // Send has returned.
    RECT volume { 661, 414, 776, 463 };
    Send(launcher::WM_SCREEN_REQUEST, launcher::SCREEN_REPAINT, reinterpret_cast<LPARAM>(&volume));
    Update update = TakeUpdate();
    EXPECT_TRUE(SameRect(update.bounds, volume));
    EXPECT_TRUE(update.erase);
    // A value of 0 stands for no rectangle and asks for the whole window. The update before it has
    // been taken already, so the full bounds come from this request alone.
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_REPAINT, 0);
    EXPECT_TRUE(SameRect(TakeUpdate().bounds, RECT { 0, 0, kWidth, kHeight }));
    Send(launcher::WM_SCREEN_NOTIFY, launcher::SCREEN_REPAINT, 0);
    EXPECT_TRUE(TakeUpdate().Nothing()) << "2154 leaves repaints to the launcher";
}

TEST_F(ScreenManaging, TapsReachOnlyThePopupWhileItIsOpen)
{
    OpenPopup(launcher::POPUP_BUTTONS_OK, u"text");
    // The point is the middle of the item, which spans x 10 to 49 and y 380 to 419 and so lies
    // left of the popup's edge at 61. The popup holds back taps even where it covers nothing.
    Press(30, 400);
    EXPECT_EQ(Frame().Pixel(30, 400), kNormal) << "the item under the finger stays unpressed";
    Release(30, 400);
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_CLOSE, launcher::SCREEN_ID_POPUP);
    // The same press now works, which shows that the open popup was what held it back before.
    Press(30, 400);
    EXPECT_EQ(Frame().Pixel(30, 400), kPressed);
}

TEST_F(ScreenManaging, ScreenMessagesReachTheScreenOnTop)
{
    OpenPopup(launcher::POPUP_BUTTONS_OK, u"text");
    Send(launcher::WM_SCREEN_NOTIFY, launcher::SCREEN_ANTENNA, 5);
    EXPECT_EQ(Screens().HomeScreen()->AntennaLevel(), 0) << "the popup has it";
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_CLOSE, launcher::SCREEN_ID_POPUP);
    // The level is sent again because the first message went to the popup and was not kept for the
    // home screen.
    Send(launcher::WM_SCREEN_NOTIFY, launcher::SCREEN_ANTENNA, 5);
    EXPECT_EQ(Screens().HomeScreen()->AntennaLevel(), 5);
}

TEST_F(ScreenManaging, ThePopupPaintsOverTheHomeScreen)
{
    ce::Surface home = Frame();
    OpenPopup(launcher::POPUP_BUTTONS_OK, u"");
    ce::Surface both = Frame();
    // The first point lies outside the popup's rectangle and the second inside it. The last check
    // makes sure that the home screen does not have the popup's colour there by itself, which
    // would make the second check pass without a popup.
    EXPECT_EQ(both.Pixel(30, 30), home.Pixel(30, 30));
    EXPECT_EQ(both.Pixel(100, 100), 0x3C3C3Cu);
    EXPECT_NE(home.Pixel(100, 100), 0x3C3C3Cu);
}

TEST_F(ScreenManaging, ReleaseLetsANewManagerStartEmpty)
{
    // Instance makes a new manager after Release, and that one knows neither the screens nor the
    // main window of the old one.
    ScreenManager::Release();
    ASSERT_NE(ScreenManager::Instance(), nullptr);
    EXPECT_EQ(Screens().HomeScreen(), nullptr);
    EXPECT_EQ(Screens().Popup(), nullptr);
    EXPECT_EQ(Screens().MainWindow(), nullptr);
}

// The call program, which on being handed an error text asks the launcher to
// close its home screen: the screen's own click is still running then.
LRESULT ClosingCallProgram(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        HWND main = FindWindowW(u"LAUNCHER", nullptr);
        // SendMessageW returns only when the close has been handled, so the home screen is closed
        // before the launcher gets its answer to WM_COPYDATA and goes on with the click.
        SendMessageW(main, launcher::WM_SCREEN_REQUEST, launcher::SCREEN_CLOSE, launcher::SCREEN_ID_HOME);
        return TRUE;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(ScreenManaging, AScreenClosedDuringItsOwnClickOutlivesTheClick)
{
    // Two items on one place whose message window is missing: each tap
    // reports their error text to the call program.
    TestItem item { .x = 10, .y = 380, .w = 40, .h = 40 };
    item.action = "message";
    item.exetitle = "Nobody";
    item.error = "missing";
    // With two items in the same place, the screen still holds another item under the finger when
    // a report closes it.
    LoadItems({ item, item });
    OpenHome();
    WNDCLASSW description {};
    description.lpfnWndProc = &ClosingCallProgram;
    description.lpszClassName = u"CallProgram";
    RegisterClassW(&description);
    // The window has to exist before the tap, since its procedure is what sends the close request
    // in the middle of the click.
    HWND call = CreateWindowExW(0, u"CallProgram", u"Quilmet", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    Tap(30, 400);
    EXPECT_EQ(Screens().HomeScreen(), nullptr);
    EXPECT_EQ(Screens().Popup(), nullptr);
    OpenHome();
    EXPECT_NE(Screens().HomeScreen(), nullptr);
    // The window goes first because a class cannot be unregistered while a window of it exists.
    // Left registered, the class would stay for later tests in this process.
    DestroyWindow(call);
    UnregisterClassW(u"CallProgram", nullptr);
}

}

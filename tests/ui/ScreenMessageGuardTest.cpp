#include "ScreenFixture.h"

#include "platform/window/ForeignMessages.h"
#include "shell/MessageCatalogue.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenMessageGuard.h"

namespace {

using ce::MessageSource;
using launcher::ui::AdmitScreenMessage;
using launcher::ui::ScreenManager;
using testing_support::ScreenTest;

TEST(ScreenMessageGuard, LetsNoValueFromOutsideBeReadAsAnAddress)
{
    struct Case {
        const char* name;
        MessageSource source;
        UINT message;
        WPARAM code;
        LPARAM value;
        bool admitted;
        LPARAM handed_on;
    };
    const MessageSource outside = MessageSource::OtherProcess;
    const MessageSource inside = MessageSource::ThisProcess;
    const LPARAM address = 0x7FFF12345678;
    const Case cases[] = {
        { "a popup text from outside is dropped", outside, launcher::WM_SCREEN_STATE, launcher::SCREEN_POPUP_TEXT,
            address, false, address },
        { "also with 2027", outside, launcher::WM_SCREEN_REQUEST, launcher::SCREEN_POPUP_TEXT, address, false, address },
        { "also with 2154", outside, launcher::WM_SCREEN_NOTIFY, launcher::SCREEN_POPUP_TEXT, address, false, address },
        { "a repaint from outside covers the whole window", outside, launcher::WM_SCREEN_REQUEST,
            launcher::SCREEN_REPAINT, address, true, 0 },
        { "also with 2028", outside, launcher::WM_SCREEN_STATE, launcher::SCREEN_REPAINT, address, true, 0 },
        { "also with 2154", outside, launcher::WM_SCREEN_NOTIFY, launcher::SCREEN_REPAINT, address, true, 0 },
        { "integers from outside go on", outside, launcher::WM_SCREEN_STATE, launcher::SCREEN_ANTENNA, 4, true, 4 },
        { "so do open requests", outside, launcher::WM_SCREEN_REQUEST, launcher::SCREEN_OPEN, 1001, true, 1001 },
        { "a tap from outside is a point", outside, WM_LBUTTONDOWN, launcher::SCREEN_POPUP_TEXT, address, true,
            address },
        { "a popup text from inside goes on", inside, launcher::WM_SCREEN_STATE, launcher::SCREEN_POPUP_TEXT, address,
            true, address },
        { "a repaint area from inside goes on", inside, launcher::WM_SCREEN_REQUEST, launcher::SCREEN_REPAINT, address,
            true, address },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LPARAM value = c.value;
        EXPECT_EQ(AdmitScreenMessage(c.source, c.message, c.code, value), c.admitted);
        EXPECT_EQ(value, c.handed_on);
    }
}

// Through the main window, as the other programs' messages arrive.
class ScreenMessagesFromOutside : public ScreenTest {
protected:
    ScreenMessagesFromOutside()
    {
        LoadItems({});
        OpenHome();
        OpenPopup(launcher::POPUP_BUTTONS_OK, u"own text");
        TakeUpdate();
    }

    void SendFromOutside(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        LRESULT result = 0;
        ASSERT_TRUE(ce::SendFromOutside(MainWindow(), message, wParam, lParam, INFINITE, &result));
    }
};

TEST_F(ScreenMessagesFromOutside, APopupTextIsIgnored)
{
    const char16_t* text = u"never read";
    for (UINT message : { launcher::WM_SCREEN_REQUEST, launcher::WM_SCREEN_STATE, launcher::WM_SCREEN_NOTIFY }) {
        SendFromOutside(message, launcher::SCREEN_POPUP_TEXT, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(ScreenManager::Instance()->Popup()->Text(), u"own text");
    }
    EXPECT_TRUE(TakeUpdate().Nothing());
}

TEST_F(ScreenMessagesFromOutside, ARepaintRepaintsTheWholeWindowWhateverItsValue)
{
    RECT small { 10, 10, 20, 20 };
    SendFromOutside(launcher::WM_SCREEN_STATE, launcher::SCREEN_REPAINT, reinterpret_cast<LPARAM>(&small));
    Update update = TakeUpdate();
    EXPECT_EQ(update.bounds.left, 0);
    EXPECT_EQ(update.bounds.right, kWidth);
    EXPECT_EQ(update.bounds.bottom, kHeight);
}

TEST_F(ScreenMessagesFromOutside, PostedOnesAreGuardedToo)
{
    const char16_t* text = u"never read";
    ASSERT_TRUE(ce::PostFromOutside(MainWindow(), launcher::WM_SCREEN_STATE, launcher::SCREEN_POPUP_TEXT,
        reinterpret_cast<LPARAM>(text)));
    ASSERT_TRUE(ce::PostFromOutside(MainWindow(), launcher::WM_SCREEN_REQUEST, launcher::SCREEN_CLOSE,
        launcher::SCREEN_ID_POPUP));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_EQ(ScreenManager::Instance()->Popup(), nullptr) << "integers from outside still work";
}

TEST_F(ScreenMessagesFromOutside, TheLaunchersOwnSendsInsideAnOutsideMessageStillCarryTheirPointers)
{
    // An outside message whose handling sends the main window the
    // launcher's own requests, as the command dispatcher does.
    const char16_t* own = u"from inside";
    RECT area { 100, 100, 200, 150 };
    static struct {
        const char16_t* text;
        RECT* area;
    } request;
    request = { own, &area };
    WNDCLASSW description {};
    description.lpszClassName = u"Relay";
    description.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_USER)
            return DefWindowProcW(hwnd, message, wParam, lParam);
        HWND main = reinterpret_cast<HWND>(wParam);
        SendMessageW(main, launcher::WM_SCREEN_STATE, launcher::SCREEN_POPUP_TEXT, reinterpret_cast<LPARAM>(request.text));
        ValidateRect(main, nullptr);
        SendMessageW(main, launcher::WM_SCREEN_STATE, launcher::SCREEN_REPAINT, reinterpret_cast<LPARAM>(request.area));
        return 0;
    };
    RegisterClassW(&description);
    HWND relay = CreateWindowExW(0, u"Relay", u"Relay", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    LRESULT result = 0;
    ASSERT_TRUE(ce::SendFromOutside(relay, WM_USER, reinterpret_cast<WPARAM>(MainWindow()), 0, INFINITE, &result));
    EXPECT_EQ(ScreenManager::Instance()->Popup()->Text(), u"from inside");
    Update update = TakeUpdate();
    EXPECT_EQ(update.bounds.left, 100);
    EXPECT_EQ(update.bounds.right, 200);
    EXPECT_EQ(update.bounds.bottom, 150);
    DestroyWindow(relay);
    UnregisterClassW(u"Relay", nullptr);
}

}

/*
 * Checks that values sent by other processes are not used as addresses in the launcher, while its
 * own pointers still work. The first test calls the guard directly with a table of sources,
 * messages and codes. The others send or post messages to the main window as if from outside and
 * look at the popup's text, the waiting update or the volume. Their fixture opens a popup with a
 * known text, so that a text let through by mistake would show.
 */
#include "ScreenFixture.h"

#include "base/MessageCatalogue.h"
#include "platform/window/ForeignMessages.h"
#include "settings/DeviceSettings.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenMessageGuard.h"

using launcher::settings::DeviceSettings;

namespace {

using ce::MessageSource;
using launcher::ui::AdmitScreenMessage;
using launcher::ui::ScreenManager;
using testing_support::ScreenTest;

// The guard has two ways to deal with a pointer from outside: it refuses a popup text, and it
// admits a repaint with the value set to 0, which means the whole window. Other values pass
// unchanged.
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
    // Wider than 32 bits, so a value cut short on its way through the guard would fail the
    // comparison.
    const LPARAM address = 0x7FFF12345678;
    const Case cases[] = {
        { "a popup text from outside is dropped", outside, launcher::WM_SCREEN_STATE, launcher::SCREEN_POPUP_TEXT,
            address, false, address },
        { "also with 2027", outside, launcher::WM_SCREEN_REQUEST, launcher::SCREEN_POPUP_TEXT, address, false,
            address },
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
        // The guard takes the value by reference and may replace it, so it gets a copy. The table
        // expects the value of a dropped message to be left as it was.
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

    // Waits without a time limit until the window has handled the message, so a test can check the
    // effect straight away. The function returns void because ASSERT_TRUE needs that; a failure
    // leaves this helper but does not stop the test that called it.
    void SendFromOutside(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        LRESULT result = 0;
        ASSERT_TRUE(ce::SendFromOutside(MainWindow(), message, wParam, lParam, INFINITE, &result));
    }
};

TEST_F(ScreenMessagesFromOutside, APopupTextIsIgnored)
{
    // The text lies in this same process and could be read. If the guard let it through, the popup
    // would show "never read" and the comparison would fail, rather than the test crashing.
    const char16_t* text = u"never read";
    for (UINT message : { launcher::WM_SCREEN_REQUEST, launcher::WM_SCREEN_STATE, launcher::WM_SCREEN_NOTIFY }) {
        SendFromOutside(message, launcher::SCREEN_POPUP_TEXT, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(ScreenManager::Instance()->Popup()->Text(), u"own text");
    }
    EXPECT_TRUE(TakeUpdate().Nothing());
}

TEST_F(ScreenMessagesFromOutside, ARepaintRepaintsTheWholeWindowWhateverItsValue)
{
    // A valid rectangle, so following the pointer would give bounds of 10 to 20 instead of the
    // whole window.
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
    ASSERT_TRUE(ce::PostFromOutside(
        MainWindow(), launcher::WM_SCREEN_STATE, launcher::SCREEN_POPUP_TEXT, reinterpret_cast<LPARAM>(text)));
    ASSERT_TRUE(ce::PostFromOutside(
        MainWindow(), launcher::WM_SCREEN_REQUEST, launcher::SCREEN_CLOSE, launcher::SCREEN_ID_POPUP));
    MSG msg;
    // Posted messages wait in the queue until this loop dispatches them, and PeekMessageW ends it
    // once the queue is empty. The popup's closing shows that the second message, and so the
    // queue, was really handled.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_EQ(ScreenManager::Instance()->Popup(), nullptr) << "integers from outside still work";
}

// Commands from other programs make the launcher send itself popup texts
// and repaint areas as pointers: those are its own and go through.
TEST_F(ScreenMessagesFromOutside, AnSdCardErrorFromOutsideStillShowsItsText)
{
    // Closes the fixture's popup, so the one found below can only come from the error message.
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_CLOSE, launcher::SCREEN_ID_POPUP);
    SendFromOutside(launcher::WM_SDCARD_ERROR, 1, 1);
    ASSERT_NE(ScreenManager::Instance()->Popup(), nullptr);
    EXPECT_EQ(ScreenManager::Instance()->Popup()->Text(), u"\r\nSD카드를 인식할 수 없습니다.");
}

TEST_F(ScreenMessagesFromOutside, AVolumeStepFromOutsideRepaintsOnlyTheVolumeButton)
{
    Send(launcher::WM_SCREEN_STATE, launcher::SCREEN_CLOSE, launcher::SCREEN_ID_POPUP);
    SetVolume(3);
    // Clears what closing the popup and setting the volume left to paint; otherwise the bounds
    // below could be larger than the button.
    TakeUpdate();
    SendFromOutside(launcher::WM_LAUNCHER_ACTION, launcher::CMD_VOLUME_UP, 0);
    Update update = TakeUpdate();
    // The launcher sends this repaint to itself while still handling the command from outside.
    // Were it taken for a message from outside too, its rectangle would become 0 and the bounds
    // would be 0, 0, 800, 480.
    EXPECT_EQ(update.bounds.left, 661);
    EXPECT_EQ(update.bounds.top, 414);
    EXPECT_EQ(update.bounds.right, 776);
    EXPECT_EQ(update.bounds.bottom, 463);
    EXPECT_EQ(DeviceSettings::Instance().GetVolume(), 4u);
}

}

/*
 * Checks what RunItem does for each kind of code: rows of the item table, the launcher's built-in
 * commands, and codes that mean nothing. The fixtures load the table before the test body, and a
 * code below the table's size picks the row at that index. Other programs are mostly started
 * hidden, so that a visible window proves that the controller brought it forward. Errors go to the
 * call program if it runs and otherwise to the launcher's popup, which is why most tests leave
 * that program out. Posted messages count only after RunUntilIdle.
 */
#include "ProgramsFixture.h"

#include "base/MessageCatalogue.h"
#include "platform/window/MessageBoxPolicy.h"
#include "programs/ProgramTexts.h"

namespace {

using namespace launcher;
using testing_support::Delivery;
using testing_support::ItemSpec;
using testing_support::OtherPrograms;
using testing_support::ProgramsTest;
using testing_support::Via;

// A separate number for each target program, so a logged message shows which item caused it. Only
// the two navigation rows share one, and they differ in their parameters.
constexpr UINT kNavigationMessage = WM_USER + 50;
constexpr UINT kDmbMessage = WM_USER + 51;
constexpr UINT kMeterMessage = WM_USER + 52;
constexpr UINT kInboxMessage = WM_USER + 53;
constexpr UINT kSetupMessage = WM_USER + 54;
constexpr UINT kSilentMessage = WM_USER + 55;

// The values are both the row numbers in kItems and the codes given to RunItem, so the two lists
// must keep the same order. kItemCount, here 7, is the first code past the table.
enum Item : unsigned { kNavigation, kDmb, kMeter, kInbox, kMisspelt, kSilent, kNavigationInCapitals, kItemCount };

// Each row holds title, action, program path, window name, message, its two parameters and the
// error text. The action that starts a program is spelled "excute" in the table. The setup row
// says "execute", which matches no action, and the misspelt cases depend on it, so don't align the
// spellings.
const std::vector<ItemSpec> kItems = {
    { "kaTrip", "excute", "\\ResidentFlash\\VXRoad\\VXRoad.exe", "VXRoad", kNavigationMessage, 7, -3, "카트립 오류" },
    { "dmb", "excute", "\\ResidentFlash\\DMB\\DMBPlayer.exe", "DMBPLAYER", kDmbMessage, 1, 2, "DMB 오류" },
    { "meter", "excute", "\\ResidentFlash\\Meter\\TariffBox.exe", "TariffBox", kMeterMessage, 3, 4,
        "미터기를 실행할 수 없습니다." },
    { "sms", "message", "", "TextInbox", kInboxMessage, 5, 6, "문자함이 없습니다." },
    { "setup", "execute", "\\ResidentFlash\\Setup\\Setup.exe", "SETUP", kSetupMessage, 0, 0, "설정 오류" },
    { "silent", "message", "", "Nowhere", kSilentMessage, 0, 0, "" },
    { "KATRIP", "excute", "\\ResidentFlash\\VXRoad\\VXRoad.exe", "VXRoad", kNavigationMessage, 8, 9, "오류" },
};

// Loads the table in the constructor, so derived fixtures can rely on it in their own
// constructors.
class ItemActions : public ProgramsTest {
protected:
    ItemActions() { LoadItems(kItems); }
};

// For an "excute" item the order of decisions is: a running program is brought forward whatever
// the lock says, then the lock stops a start, then the start is tried. Only the titles kaTrip and
// dmb get the item's message and obey the lock.
TEST_F(ItemActions, ALauncherItemStartsBringsForwardOrPostsAsItsActionSays)
{
    struct Case {
        const char* what;
        unsigned code;
        std::vector<const char16_t*> running;
        bool locked;
        std::vector<Delivery> received;
        // Null when no window may become visible.
        const char16_t* brought_forward;
        std::vector<ce::WString> popups;
    };
    // None of the table's programs can be started in the test, so an attempt to start one shows as
    // the item's own error text. A refusal by the lock shows a different, fixed text, which is how
    // the two outcomes are told apart.
    const Case cases[] = {
        { "a running navigation program is brought forward and told the item's message", kNavigation, { u"VXRoad" },
            false, { { "VXRoad", kNavigationMessage, 7, -3, Via::Post } }, u"VXRoad", {} },
        { "the usage lock never keeps a running navigation program back", kNavigation, { u"VXRoad" }, true,
            { { "VXRoad", kNavigationMessage, 7, -3, Via::Post } }, u"VXRoad", {} },
        { "a running DMB player is brought forward and told the item's message", kDmb, { u"DMBPLAYER" }, true,
            { { "DMBPLAYER", kDmbMessage, 1, 2, Via::Post } }, u"DMBPLAYER", {} },
        { "other running programs are brought forward without the message", kMeter, { u"TariffBox" }, false, {},
            u"TariffBox", {} },
        { "titles are compared with their case: only kaTrip and dmb get the message", kNavigationInCapitals,
            { u"VXRoad" }, false, {}, u"VXRoad", {} },
        { "a locked navigation program is not started", kNavigation, {}, true, {}, nullptr,
            { u"\r\n카트립 사용이 제한된 상태입니다." } },
        { "a locked DMB player is not started", kDmb, { u"TariffBox" }, true, {}, nullptr,
            { u"\r\nDMB 사용이 제한된 상태입니다." } },
        { "a navigation program that cannot start shows the item's error", kNavigation, {}, false, {}, nullptr,
            { u"카트립 오류" } },
        { "the lock is only for the navigation program and the DMB player", kMeter, {}, true, {}, nullptr,
            { u"미터기를 실행할 수 없습니다." } },
        { "a message item posts its message to its running program", kInbox, { u"TextInbox", u"VXRoad" }, false,
            { { "TextInbox", kInboxMessage, 5, 6, Via::Post } }, nullptr, {} },
        { "a message item without its program shows the item's error", kInbox, { u"VXRoad" }, false, {}, nullptr,
            { u"문자함이 없습니다." } },
        { "an empty error text is shown too", kSilent, {}, false, {}, nullptr, { u"" } },
        { "the word execute is no action", kMisspelt, { u"SETUP" }, false, {}, nullptr, {} },
        { "the word execute starts nothing", kMisspelt, {}, false, {}, nullptr, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUsageLock(c.locked);
        // An earlier case may have shown the main window for its popup. It is hidden again because
        // visibility is compared with this case's popups below.
        ShowWindow(m_main, SW_HIDE);
        m_programs.Clear();
        // A new set for each case, since later cases need the programs of earlier ones to be gone.
        OtherPrograms running;
        for (const char16_t* title : c.running)
            running.Start(title, true);

        Controller().RunItem(c.code);
        running.RunUntilIdle();

        // Bringing a window forward causes messages of its own. Filtering by the items' numbers
        // keeps those out of the comparison, while a message of the wrong item would still be
        // seen.
        auto item_messages
            = { kNavigationMessage, kDmbMessage, kMeterMessage, kInboxMessage, kSetupMessage, kSilentMessage };
        EXPECT_EQ(Deliveries(running.Log(item_messages)), c.received);
        EXPECT_EQ(PopupTexts(), c.popups);
        EXPECT_EQ(IsWindowVisible(m_main) != FALSE, !c.popups.empty()) << "the launcher shows itself only for an error";
        for (const char16_t* title : c.running) {
            HWND hwnd = FindWindowW(nullptr, title);
            // Compares the text and not the pointers, since equal literals need not share one
            // address.
            bool forward = c.brought_forward && ce::WStringView(title) == c.brought_forward;
            EXPECT_EQ(IsWindowVisible(hwnd) != FALSE, forward) << ce::Utf8FromWide(title) << " shown";
            if (forward) {
                EXPECT_EQ(GetForegroundWindow(), hwnd) << ce::Utf8FromWide(title) << " in front";
            }
        }
    }
}

// TextInbox is not running, so the message item fails, and its error takes the route of ShowError
// to the call program instead of the popup.
TEST_F(ItemActions, TheItemsErrorReachesTheCallProgramInTheSystemCodePageWhenItRuns)
{
    m_programs.Start(u"Quilmet");
    Controller().RunItem(kInbox);
    auto records = m_programs.Log({ WM_COPYDATA });
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].copy_kind, COPYDATA_ERROR_TEXT);
    EXPECT_EQ(records[0].copy_bytes, Ansi("문자함이 없습니다."));
    EXPECT_TRUE(PopupTexts().empty());
}

TEST_F(ItemActions, TheMuteToggleMutesAndBringsBackTheSavedVolumeTellingThePrograms)
{
    m_programs.Start(u"DMBPLAYER");
    m_programs.Start(u"SDL_ipc", u"VXRoad");
    m_programs.Start(u"SETUP");
    Settings().SetVolume(4);
    // Read after SetVolume, so the later comparison covers the two toggles alone.
    const std::string state = m_device.ReadFile("ResidentFlash/state.dat");

    struct Press {
        unsigned volume;
        int saved;
        std::vector<Delivery> received;
    };
    // The presses build on each other. The first takes volume 4 to 0 and keeps 4 as the saved
    // value, and the second finds 0 and restores 4. The DMB player gets the command with its new
    // volume first and the general notice after it.
    const Press presses[] = {
        { 0, 4,
            {
                { "DMBPLAYER", WM_LAUNCHER_COMMAND, CMD_SET_VOLUME, 0, Via::Post },
                { "VXRoad", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 0, Via::Post },
                { "DMBPLAYER", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 0, Via::Post },
                { "SETUP", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 0, Via::Post },
            } },
        { 4, 4,
            {
                { "DMBPLAYER", WM_LAUNCHER_COMMAND, CMD_SET_VOLUME, 4, Via::Post },
                { "VXRoad", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 4, Via::Post },
                { "DMBPLAYER", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 4, Via::Post },
                { "SETUP", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 4, Via::Post },
            } },
    };
    for (const Press& press : presses) {
        m_programs.Clear();
        Controller().RunItem(ITEM_CMD_MUTE_TOGGLE);
        m_programs.RunUntilIdle();
        EXPECT_EQ(Settings().GetVolume(), press.volume);
        EXPECT_EQ(Settings().GetSavedVolume(), press.saved);
        EXPECT_EQ(OthersReceived({ WM_LAUNCHER_COMMAND, WM_LAUNCHER_NOTIFY }), press.received);
    }
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/state.dat"), state) << "the state file is not written";
}

// The volume has to change and come back even when there is nobody to notify.
TEST_F(ItemActions, TheMuteToggleWorksWithNoProgramToTell)
{
    Settings().SetVolume(7);
    Controller().RunItem(ITEM_CMD_MUTE_TOGGLE);
    EXPECT_EQ(Settings().GetVolume(), 0u);
    EXPECT_EQ(Settings().GetSavedVolume(), 7);
    Controller().RunItem(ITEM_CMD_MUTE_TOGGLE);
    EXPECT_EQ(Settings().GetVolume(), 7u);
    m_programs.RunUntilIdle();
    EXPECT_TRUE(OthersReceived({ WM_LAUNCHER_COMMAND, WM_LAUNCHER_NOTIFY }).empty());
}

TEST_F(ItemActions, TheCallProgramIsBroughtForwardWhenItRuns)
{
    // Started hidden, so being visible afterwards is the work of the command.
    HWND call_program = m_programs.Start(u"Quilmet", true);
    Controller().RunItem(ITEM_CMD_CALL_PROGRAM);
    EXPECT_TRUE(IsWindowVisible(call_program));
    EXPECT_EQ(GetForegroundWindow(), call_program);
    EXPECT_FALSE(IsWindowVisible(m_main));
    EXPECT_TRUE(m_programs.Log({ WM_COPYDATA }).empty());
}

TEST_F(ItemActions, ACallProgramThatCannotStartIsReportedInTheLaunchersPopup)
{
    // The call program is the usual receiver of errors, but here it is the one that failed, so its
    // error has to appear in the launcher's own popup.
    Controller().RunItem(ITEM_CMD_CALL_PROGRAM);
    EXPECT_TRUE(IsWindowVisible(m_main));
    EXPECT_EQ(GetForegroundWindow(), m_main);
    EXPECT_EQ(PopupTexts(), std::vector<ce::WString> { u"\r\n콜 프로그램을 실행할 수 없습니다." });
}

TEST_F(ItemActions, LeavingToTheDesktopEndsTheSiblingsInTheirOrderAndShowsTheTaskBar)
{
    // The siblings are started in the reverse of the order in which they must be told to end.
    // SETUP runs too and must get neither message.
    m_programs.Start(u"TextInbox");
    m_programs.Start(u"Quilmet");
    m_programs.Start(u"TariffBox");
    m_programs.Start(u"LinkAgent", u"Modem");
    m_programs.Start(u"HealthWatch", u"Checker");
    m_programs.Start(u"SETUP");
    HWND task_bar = m_programs.Start(u"HHTaskBar", u"", true);

    Controller().RunItem(ITEM_CMD_LEAVE_TO_DESKTOP);
    m_programs.RunUntilIdle();

    // The modem and meter programs get WM_PROGRAM_QUIT and the others WM_DESTROY. LinkAgent is
    // addressed by its class but logged under its title, Modem.
    const std::vector<Delivery> expected = {
        { "Checker", WM_DESTROY, 0, 0, Via::Post },
        { "Modem", WM_PROGRAM_QUIT, 0, 0, Via::Post },
        { "TariffBox", WM_PROGRAM_QUIT, 0, 0, Via::Post },
        { "Quilmet", WM_DESTROY, 0, 0, Via::Post },
        { "TextInbox", WM_DESTROY, 0, 0, Via::Post },
    };
    EXPECT_EQ(OthersReceived({ WM_DESTROY, WM_PROGRAM_QUIT }), expected);
    EXPECT_TRUE(IsWindowVisible(task_bar));
}

// With no task bar window to show, the command tries to start the shell, which fails here. The
// main window must then not be destroyed, or the user would be left with nothing on screen.
TEST_F(ItemActions, LeavingToTheDesktopWithoutAShellSaysWhyAndTheLauncherStays)
{
    Controller().RunItem(ITEM_CMD_LEAVE_TO_DESKTOP);
    m_programs.RunUntilIdle();

    auto boxes = ce::MessageBoxPolicy::History();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Launcher");
    EXPECT_EQ(boxes[0].text, u"explorer excute failed [err:2]");
    // The type also carries icon and modality flags, and the mask leaves only the choice of
    // buttons.
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_OK);
    EXPECT_TRUE(m_programs.Log({ WM_DESTROY }).empty()) << "the launcher stays";
}

TEST_F(ItemActions, ThePopupsButtonsPostTheCloseRequestToTheMainWindow)
{
    // Both buttons do the same: one posted close request and nothing else. A send would close the
    // popup while its button is still handling the tap.
    for (unsigned code : { ITEM_CMD_POPUP_OK, ITEM_CMD_POPUP_NO }) {
        m_programs.Clear();
        Controller().RunItem(code);
        EXPECT_TRUE(m_programs.Log().empty()) << "the button finishes with its tap first";
        m_programs.RunUntilIdle();
        const std::vector<Delivery> expected
            = { { "Launcher", WM_SCREEN_STATE, SCREEN_CLOSE, SCREEN_ID_POPUP, Via::Post } };
        EXPECT_EQ(Deliveries(m_programs.Log()), expected) << code;
    }
}

// Every program and sibling runs, so anything that a code wrongly did would
// reach someone.
class ItemActionsWithEveryProgram : public ItemActions {
protected:
    ItemActionsWithEveryProgram()
    {
        // Hidden windows, because showing one that is already visible would leave less of a trace
        // in the log.
        for (const char16_t* title :
            { u"VXRoad", u"DMBPLAYER", u"TariffBox", u"TextInbox", u"SETUP", u"Nowhere", u"HealthWatch", u"LinkAgent" })
            m_programs.Start(title, true);
        m_programs.Start(u"SDL_ipc", u"VXRoad", true);
        m_programs.Start(u"HHTaskBar", u"", true);
        // Not zero, so a mute toggle run by mistake would change it.
        Settings().SetVolume(5);
        // Drops the messages caused by starting the windows, since the tests expect an entirely
        // empty log.
        m_programs.Clear();
    }

    // Runs the queue first, so that wrongly posted messages count too. The log is not cleared
    // between codes, so after a failure later codes may fail as well and the first one reported is
    // the culprit.
    void ExpectNothingHappened(const std::string& what)
    {
        m_programs.RunUntilIdle();
        EXPECT_TRUE(m_programs.Log().empty()) << what;
        EXPECT_TRUE(ce::MessageBoxPolicy::History().empty()) << what;
        EXPECT_EQ(Settings().GetVolume(), 5u) << what;
    }
};

TEST_F(ItemActionsWithEveryProgram, CodesOfNoCommandAndItemsBeyondTheTableDoNothing)
{
    // Includes the first code past the table, 7, and the largest unsigned value, which would turn
    // into -1 if it were treated as a signed index and pass a plain upper-bound check.
    std::vector<unsigned> codes = { kItemCount, 50, kLastItemCode, 116, 119, 1000, 0xFFFFFFFFu };
    for (unsigned code = kLastItemCode + 1; code <= 112; ++code)
        codes.push_back(code);
    for (unsigned code : codes) {
        Controller().RunItem(code);
        ExpectNothingHappened("code " + std::to_string(code));
    }
}

TEST_F(ItemActionsWithEveryProgram, NothingIsDoneWhileTheMainWindowIsNotSet)
{
    // Undoes what the fixture set. Codes 0 to 6 are real rows with their programs running, so only
    // the missing main window can hold them back.
    Controller().SetMainWindow(nullptr);
    for (unsigned code = 0; code <= 120; ++code) {
        Controller().RunItem(code);
        ExpectNothingHappened("code " + std::to_string(code));
    }
}

// Derives from ProgramsTest directly, so no table is loaded.
class ItemActionsWithoutTable : public ProgramsTest {};

TEST_F(ItemActionsWithoutTable, ItemsDoNothingBeforeTheTableIsLoaded)
{
    // With the table loaded, code 0 would bring this window forward and post to it.
    m_programs.Start(u"VXRoad", true);
    m_programs.Clear();
    Controller().RunItem(0);
    m_programs.RunUntilIdle();
    EXPECT_TRUE(m_programs.Log().empty());
}

}

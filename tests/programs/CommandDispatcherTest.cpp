/*
 * Gives the launcher's command handler a message, a code and a value, and checks what follows from
 * it: the return value, the volume settings, the state file, the popups, and the messages that the
 * main window and the other programs log. Most tests walk a table of cases; a case first sets up
 * its state, then clears the logs, runs the command and drains the message queue, because posted
 * messages arrive only then. The last test compares the handler tables themselves with the full
 * list of codes and messages, so a new command has to be added there too.
 */
#include "ProgramsFixture.h"

#include "base/MessageCatalogue.h"
#include "platform/window/MessageBoxPolicy.h"
#include "programs/CommandDispatcher.h"
#include "programs/ProgramTexts.h"
#include "ui/ScreenManager.h"

#include <algorithm>
#include <set>

using launcher::settings::DeviceSettings;

namespace {

using namespace launcher;
using launcher::ui::ScreenManager;
using testing_support::Delivery;
using testing_support::ItemSpec;
using testing_support::ProgramsTest;
using testing_support::Via;

constexpr const char* kStateFile = "ResidentFlash/state.dat";
// What the state file holds until the launcher writes it.
const std::string kUnwritten(9, '\xEE');

// The tests put no program at this path, so with this item loaded a start of the player is
// expected to fail unless its window is already there or the usage lock stops it first.
const ItemSpec kDmbItem {
    .title = "dmb", .action = "excute", .exepath = "\\ResidentFlash\\DMB\\DMBPlayer.exe", .exetitle = "DMBPLAYER"
};

// A delivery records how it came as well as what it said. A posted message lets the launcher go on
// at once, while a sent one makes it wait for the receiver, so changing one into the other fails
// the comparison.
Delivery Posted(const char* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Delivery { window, message, wParam, lParam, Via::Post };
}

Delivery Sent(const char* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Delivery { window, message, wParam, lParam, Via::Send };
}

// The order counts, because the lists are compared element by element: navigation program, DMB
// player, settings program. Only the first can be told by a send; Volume(4, Via::Send) is one send
// to "VXRoad" and then two posts.
std::vector<Delivery> Volume(LPARAM level, Via navigation = Via::Post)
{
    std::vector<Delivery> told;
    if (navigation == Via::Send)
        told.push_back(Sent("VXRoad", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, level));
    else
        told.push_back(Posted("VXRoad", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, level));
    told.push_back(Posted("DMBPLAYER", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, level));
    told.push_back(Posted("SETUP", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, level));
    return told;
}

// Only the DMB player and the settings program.
std::vector<Delivery> VolumeWithoutNavigation(LPARAM level)
{
    return { Posted("DMBPLAYER", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, level),
        Posted("SETUP", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, level) };
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The launcher's main window shown, its screen manager drawing into it.
class CommandDispatcher : public ProgramsTest {
protected:
    CommandDispatcher()
    {
        ScreenManager::Instance()->SetMainWindow(m_main);
        ShowWindow(m_main, SW_SHOW);
        ce::MessageBoxPolicy::Reset();
    }
    // Runs before the base class is torn down, so the screen manager lets go of the main window
    // while the fixture's members still exist.
    ~CommandDispatcher() override { ScreenManager::Release(); }

    // The result is taken before the queue is drained, so it is the handler's own answer; the
    // posted messages have been delivered when this returns. Tests that must look in between call
    // HandleCommand themselves.
    int Command(WPARAM code, LPARAM value, UINT message = WM_LAUNCHER_ACTION)
    {
        int result = Controller().HandleCommand(message, code, value);
        m_programs.RunUntilIdle();
        return result;
    }

    void StartVolumeListeners()
    {
        // The first name is the window's class and the second its title; deliveries are listed
        // under the title, here "VXRoad".
        m_programs.Start(u"SDL_ipc", u"VXRoad", true);
        m_programs.Start(u"DMBPLAYER", true);
        m_programs.Start(u"SETUP", true);
    }

    // The marker makes a write visible by content: even a save of unchanged levels replaces the
    // nine marker bytes, which a comparison with the earlier state would miss.
    void MarkStateUnwritten() const { m_device.WriteFile(kStateFile, kUnwritten); }
    bool StateWritten() const { return m_device.ReadFile(kStateFile) != kUnwritten; }

    // What the main window was sent or posted for its screens and its
    // volume bar. A popup text is a pointer: PopupTexts() has it.
    std::vector<Delivery> MainReceived() const
    {
        std::vector<testing_support::Received> kept;
        // Keeps the order of arrival and drops what else the window gets, so that a case can list
        // its expected messages exactly.
        for (const auto& received : m_programs.LogOf(m_main)) {
            bool screens = received.message == WM_SCREEN_STATE || received.message == WM_SCREEN_REQUEST;
            if ((screens && received.wParam != SCREEN_POPUP_TEXT) || received.message == WM_VOLUMEBAR_EXTEND)
                kept.push_back(received);
        }
        return testing_support::Deliveries(kept);
    }

    // The main window's area waiting to be painted; then none.
    RECT TakeRepaint() const
    {
        // The area stays all zeros when nothing waits to be painted. Validating the whole window
        // afterwards lets one call before a command clear old damage and the next one report only
        // what the command caused.
        RECT area {};
        GetUpdateRect(m_main, &area, FALSE);
        ValidateRect(m_main, nullptr);
        return area;
    }
};

TEST_F(CommandDispatcher, VolumeCommandsStepSetAndTellAsTheirCodeSays)
{
    LoadItems({});
    StartVolumeListeners();
    const RECT volume_area { 661, 414, 776, 463 };
    const RECT nothing {};
    // The plain fields hold the state before the command, the "_after" ones the state expected
    // after it. The saved level is the one that a muted launcher steps on from. A result of 0
    // belongs to a refused level or a step down from nothing; 107 with a value also does nothing,
    // yet returns 1.
    struct Case {
        const char* what;
        WPARAM code;
        LPARAM value;
        unsigned volume;
        int saved;
        int result;
        unsigned volume_after;
        int saved_after;
        std::vector<Delivery> told;
        // An accepted set (401, 3405) sends the main window WM_VOLUMEBAR_EXTEND, while a step that
        // takes effect (402, 403) has the volume area repainted. No case has both.
        bool bar_extended;
        RECT repainted;
        bool state_written;
    };
    // Levels run from 0 to 10. While muted, a step starts from the saved level: with 5 saved, up
    // gives 6 and down gives 4. Two ends differ: with 1 saved, up gives 1, not 2, and with 10
    // saved it stays at 10. Muting by 401 keeps a saved 7 but turns a saved 1 into 0, whereas
    // stepping down from 1 keeps the 1.
    const Case cases[] = {
        { "401 refuses 11", CMD_SET_VOLUME, 11, 5, 5, 0, 5, 5, {}, false, nothing, false },
        { "401 refuses what reads as a negative level", CMD_SET_VOLUME, -1, 5, 5, 0, 5, 5, {}, false, nothing, false },
        { "401 sets 10 and leaves the navigation program out", CMD_SET_VOLUME, 10, 5, 5, 1, 10, 10,
            VolumeWithoutNavigation(10), true, nothing, true },
        { "401 mutes and keeps the saved level 7", CMD_SET_VOLUME, 0, 7, 7, 1, 0, 7, VolumeWithoutNavigation(0), true,
            nothing, true },
        { "401 mutes from level 1 and saves 0", CMD_SET_VOLUME, 0, 1, 1, 1, 0, 0, VolumeWithoutNavigation(0), true,
            nothing, true },
        { "3405 also sends the navigation program the level and waits", CMD_SET_VOLUME_ALL, 4, 5, 5, 1, 4, 4,
            Volume(4, Via::Send), true, nothing, true },
        { "3405 refuses 11", CMD_SET_VOLUME_ALL, 11, 5, 5, 0, 5, 5, {}, false, nothing, false },
        { "402 steps up", CMD_VOLUME_UP, 0, 3, 3, 1, 4, 4, Volume(4), false, volume_area, true },
        { "402 at 10 stays at 10 and still tells, repaints and saves", CMD_VOLUME_UP, 0, 10, 10, 1, 10, 10, Volume(10),
            false, volume_area, true },
        { "402 while muted goes on from the saved level", CMD_VOLUME_UP, 0, 0, 5, 1, 6, 6, Volume(6), false,
            volume_area, true },
        { "402 while muted from level 1 gives 1", CMD_VOLUME_UP, 0, 0, 1, 1, 1, 1, Volume(1), false, volume_area,
            true },
        { "402 while muted at saved 10 gives 10", CMD_VOLUME_UP, 0, 0, 10, 1, 10, 10, Volume(10), false, volume_area,
            true },
        { "403 steps down", CMD_VOLUME_DOWN, 0, 7, 7, 1, 6, 6, Volume(6), false, volume_area, true },
        { "403 at 1 gives silence and saves 1", CMD_VOLUME_DOWN, 0, 1, 1, 1, 0, 1, Volume(0), false, volume_area,
            true },
        { "403 while muted steps down from the saved level", CMD_VOLUME_DOWN, 0, 0, 5, 1, 4, 4, Volume(4), false,
            volume_area, true },
        { "403 with nothing to step down from changes nothing", CMD_VOLUME_DOWN, 0, 0, 0, 0, 0, 0, {}, false, nothing,
            false },
        { "404 tells the level and changes nothing", CMD_BROADCAST_VOLUME, 0, 6, 2, 1, 6, 2, Volume(6), false, nothing,
            false },
        { "107 sends the navigation program the level and waits", CMD_SEND_VOLUME, 0, 6, 6, 1, 6, 6,
            Volume(6, Via::Send), false, nothing, false },
        { "107 with a value does nothing", CMD_SEND_VOLUME, 1, 6, 6, 1, 6, 6, {}, false, nothing, false },
        { "3505 writes the state file", CMD_SAVE_STATE, 0, 6, 6, 1, 6, 6, {}, false, nothing, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The levels are set first and the marker, repaint area and log cleared after them, so
        // nothing the set-up causes can count as the command's work.
        Settings().SetVolume(c.volume);
        Settings().SetSavedVolume(c.saved);
        MarkStateUnwritten();
        TakeRepaint();
        m_programs.Clear();

        EXPECT_EQ(Controller().HandleCommand(WM_LAUNCHER_ACTION, c.code, c.value), c.result);
        // Before the queue runs: it would paint the window.
        RECT repainted = TakeRepaint();
        m_programs.RunUntilIdle();
        EXPECT_EQ(Settings().GetVolume(), c.volume_after);
        EXPECT_EQ(Settings().GetSavedVolume(), c.saved_after);
        EXPECT_EQ(OthersReceived({ WM_LAUNCHER_NOTIFY, WM_LAUNCHER_COMMAND }), c.told);
        std::vector<Delivery> extended;
        if (c.bar_extended)
            extended.push_back(Sent("Launcher", WM_VOLUMEBAR_EXTEND, 0, 0));
        EXPECT_EQ(MainReceived(), extended);
        EXPECT_TRUE(SameRect(repainted, c.repainted))
            << repainted.left << "," << repainted.top << "," << repainted.right << "," << repainted.bottom;
        EXPECT_EQ(StateWritten(), c.state_written);
    }
}

TEST_F(CommandDispatcher, TheStateFileKeepsTheSavedLevelUnmuted)
{
    LoadItems({});
    Settings().SetVolume(1);
    Settings().SetSavedVolume(1);
    Command(CMD_VOLUME_DOWN, 0);
    // Stepping down from 1 leaves volume 0 with 1 still saved, and the 1 is what the four bytes
    // after the first hold, lowest byte first. The explicit length is needed: the literal starts
    // with a zero byte and would otherwise give an empty string. Stepping up then returns to 1.
    EXPECT_EQ(m_device.ReadFile(kStateFile).substr(0, 5), std::string("\0\1\0\0\0", 5));
    Command(CMD_VOLUME_UP, 0);
    EXPECT_EQ(Settings().GetVolume(), 1u);
}

TEST_F(CommandDispatcher, CommandsThatBringProgramsForward)
{
    LoadItems({});
    Settings().SetVolume(6);
    struct Case {
        const char* what;
        WPARAM code;
        bool call_program_runs;
        std::vector<Delivery> told;
        std::vector<Delivery> main_received;
        const char* in_front;
        std::vector<ce::WString> popups;
    };
    // 102 and 103 send the main window a screen state, 106 does not. 102 tells the navigation
    // program the level whether or not the call program can start; when it cannot, the launcher
    // itself comes to the front with a popup.
    const Case cases[] = {
        { "102 tells the navigation program the level and brings the call program forward", CMD_SHOW_CALL_PROGRAM, true,
            { Posted("VXRoad", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 6) },
            { Sent("Launcher", WM_SCREEN_STATE, SCREEN_STATE_CALL, 0) }, "Quilmet", {} },
        { "102 without a call program that can start shows why", CMD_SHOW_CALL_PROGRAM, false,
            { Posted("VXRoad", WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, 6) },
            { Sent("Launcher", WM_SCREEN_STATE, SCREEN_STATE_CALL, 0),
                Sent("Launcher", WM_SCREEN_STATE, SCREEN_OPEN, SCREEN_ID_POPUP),
                Sent("Launcher", WM_SCREEN_STATE, SCREEN_POPUP_BUTTONS, POPUP_BUTTONS_OK) },
            "Launcher", { u"\r\n콜 프로그램을 실행할 수 없습니다." } },
        { "103 brings the launcher forward", CMD_SHOW_LAUNCHER, true, {},
            { Sent("Launcher", WM_SCREEN_STATE, SCREEN_STATE_LAUNCHER, 0) }, "Launcher", {} },
        { "106 brings the launcher forward and tells the navigation program", CMD_LAUNCHER_TO_FRONT, true,
            { Posted("VXRoad", WM_LAUNCHER_NOTIFY, NOTIFY_LAUNCHER_FRONT, 0) }, {}, "Launcher", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Local to the loop body, so that the second case does not find the call program of the
        // first. Its queue and log are separate from those of m_programs, which is why it is
        // drained and read by itself.
        testing_support::OtherPrograms running;
        running.Start(u"SDL_ipc", u"VXRoad", true);
        running.Start(u"DMBPLAYER", true);
        HWND call_program = c.call_program_runs ? running.Start(u"Quilmet") : nullptr;
        if (call_program)
            ShowWindow(call_program, SW_HIDE);
        // Both windows start hidden, so a visible one in front at the end must have been shown by
        // the command.
        ShowWindow(m_main, SW_HIDE);
        m_programs.Clear();

        EXPECT_EQ(Controller().HandleCommand(WM_LAUNCHER_ACTION, c.code, 0), 1);
        running.RunUntilIdle();
        EXPECT_EQ(Deliveries(running.Log({ WM_LAUNCHER_NOTIFY })), c.told);
        EXPECT_EQ(MainReceived(), c.main_received);
        HWND front = FindWindowW(nullptr, ce::WideFromUtf8(c.in_front).c_str());
        EXPECT_EQ(GetForegroundWindow(), front);
        EXPECT_TRUE(IsWindowVisible(front));
        EXPECT_EQ(PopupTexts(), c.popups);
    }
}

TEST_F(CommandDispatcher, StartsAreSkippedWhileTheProgramRunsOrTheUsageLockHoldsIt)
{
    ItemSpec disabled_dmb = kDmbItem;
    disabled_dmb.enable = 0;
    // "load" tells a missing item table from an empty one, which 301 treats differently: without a
    // table it reports a failed start, with an empty one it does nothing. A null "running" means
    // that no program is started for the case.
    struct Case {
        const char* what;
        std::vector<ItemSpec> items;
        bool load;
        WPARAM code;
        const char16_t* running;
        bool locked;
        std::vector<ce::WString> popups;
    };
    const ce::WString dmb_failed = programs::error_texts::kDmbFailed;
    const ce::WString dmb_locked = programs::error_texts::kDmbLocked;
    const ce::WString navigation_failed = programs::error_texts::kNavigationFailed;
    // The same obstacle is reported by some codes and passed over by others. The usage lock gives
    // a popup for 301 but none for 302 or 9000, and a failed start gives one for 301, 302 and 9000
    // but none for 410. A program that already runs gives no popup.
    const Case cases[] = {
        { "301 leaves a running DMB player alone", { kDmbItem }, true, CMD_START_DMB, u"DMBPLAYER", false, {} },
        { "301 reports the usage lock", { kDmbItem }, true, CMD_START_DMB, nullptr, true, { dmb_locked } },
        { "301 without an item table reports the failed start", {}, false, CMD_START_DMB, nullptr, false,
            { dmb_failed } },
        { "301 without a dmb item does nothing", {}, true, CMD_START_DMB, nullptr, false, {} },
        { "301 reports a start that fails", { kDmbItem }, true, CMD_START_DMB, nullptr, false, { dmb_failed } },
        { "302 leaves a running DMB player alone", { kDmbItem }, true, CMD_START_TPEG, u"DMBPLAYER", false, {} },
        { "302 keeps silent about the usage lock", { kDmbItem }, true, CMD_START_TPEG, nullptr, true, {} },
        { "302 without an item table reports the failed start", {}, false, CMD_START_TPEG, nullptr, false,
            { dmb_failed } },
        { "302 reports a start that fails", { disabled_dmb }, true, CMD_START_TPEG, nullptr, false, { dmb_failed } },
        { "9000 leaves a running navigation program alone", {}, true, CMD_START_NAVIGATION, u"VXRoad", false, {} },
        { "9000 keeps silent about the usage lock", {}, true, CMD_START_NAVIGATION, nullptr, true, {} },
        { "9000 reports a start that fails", {}, true, CMD_START_NAVIGATION, nullptr, false, { navigation_failed } },
        { "410 keeps silent about a start that fails", {}, true, CMD_START_REARCAM, nullptr, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the item table of the case before; otherwise a case with "load" false would still
        // find one. The lock is likewise set in every case, on or off, so it cannot carry over.
        DeviceSettings::Release();
        if (c.load)
            LoadItems(c.items);
        SetUsageLock(c.locked);
        testing_support::OtherPrograms running;
        if (c.running)
            running.Start(c.running, true);
        m_programs.Clear();
        // The result is 1 even for a start that fails or is held back; only the popup tells the
        // cases apart.
        EXPECT_EQ(Command(c.code, 0), 1);
        EXPECT_EQ(PopupTexts(), c.popups);
    }
}

TEST_F(CommandDispatcher, StorageAndSdCardEventsActOnlyOnTheirOwnValues)
{
    LoadItems({});
    const ce::WString unreadable = programs::error_texts::kSdCardUnreadable;
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::vector<Delivery> main_received;
        std::vector<ce::WString> popups;
    };
    // A removal counts only with the value 100 and the SD-card error only with 1; the near values
    // 99 and 0 must leave the screens alone. The popup's text is missing from the expected
    // messages because MainReceived() leaves it out, so it is compared on its own.
    const Case cases[] = {
        { "a removed card tells the screens; no navigation program runs to miss it", WM_STORAGE_EVENT,
            DBT_DEVICEREMOVECOMPLETE, 100, { Sent("Launcher", WM_SCREEN_STATE, SCREEN_STATE_LAUNCHER, 0) }, {} },
        { "an arrival does nothing", WM_STORAGE_EVENT, DBT_DEVICEARRIVAL, 100, {}, {} },
        { "another value does nothing", WM_STORAGE_EVENT, DBT_DEVICEREMOVECOMPLETE, 99, {}, {} },
        { "the SD-card error shows its text", WM_SDCARD_ERROR, 1, 1,
            { Sent("Launcher", WM_SCREEN_STATE, SCREEN_OPEN, SCREEN_ID_POPUP),
                Sent("Launcher", WM_SCREEN_STATE, SCREEN_POPUP_BUTTONS, POPUP_BUTTONS_OK) },
            { unreadable } },
        { "the SD-card error with another value does nothing", WM_SDCARD_ERROR, 1, 0, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_programs.Clear();
        EXPECT_EQ(Controller().HandleCommand(c.message, c.wParam, c.lParam), 1);
        m_programs.RunUntilIdle();
        EXPECT_EQ(MainReceived(), c.main_received);
        EXPECT_EQ(PopupTexts(), c.popups);
    }
}

TEST_F(CommandDispatcher, LeavingToTheDesktopEndsTheSiblingPrograms)
{
    LoadItems({});
    ce::MessageBoxPolicy::Reset();
    m_programs.Start(u"HealthWatch", u"Checker");
    Command(CMD_LEAVE_TO_DESKTOP, 0);
    // Posted, so the launcher does not wait for the sibling to act on it.
    EXPECT_EQ(OthersReceived({ WM_DESTROY }), std::vector<Delivery> { Posted("Checker", WM_DESTROY, 0, 0) });
}

TEST_F(CommandDispatcher, TheThreeCommandMessagesAreAlikeAndOtherCodesDoNothing)
{
    LoadItems({});
    StartVolumeListeners();
    Settings().SetVolume(3);
    for (UINT message : { WM_LAUNCHER_COMMAND, WM_LAUNCHER_REQUEST, WM_LAUNCHER_ACTION }) {
        SCOPED_TRACE(message);
        m_programs.Clear();
        EXPECT_EQ(Command(CMD_BROADCAST_VOLUME, 0, message), 1);
        EXPECT_EQ(OthersReceived({ WM_LAUNCHER_NOTIFY }), Volume(3));
        // These codes belong to no command, though 101 and 405 lie right beside real ones. The
        // value 5 differs from the current level 3, so a code wrongly taken as a volume command
        // would show in the settings. Unknown codes also return 1, so the result alone proves
        // nothing.
        for (WPARAM code : { WPARAM { 0 }, WPARAM { 101 }, WPARAM { 405 }, WPARAM { 9002 } }) {
            m_programs.Clear();
            MarkStateUnwritten();
            EXPECT_EQ(Command(code, 5, message), 1);
            EXPECT_TRUE(m_programs.Log().empty()) << code;
            EXPECT_EQ(Settings().GetVolume(), 3u);
            EXPECT_FALSE(StateWritten());
        }
    }
    m_programs.Clear();
    // The code is a real one here and only the message is wrong, which shows that the message is
    // checked before the code.
    EXPECT_EQ(Command(CMD_BROADCAST_VOLUME, 0, WM_LAUNCHER_NOTIFY), 1);
    EXPECT_TRUE(m_programs.Log().empty()) << "another message is no command";
}

TEST_F(CommandDispatcher, EveryCodeOfTheTablesHasItsHandlerAndNoOtherCodeIsTaken)
{
    // The codes of the catalogue that the dispatcher carries out, as the
    // tests above walk them.
    const std::set<WPARAM> commands { CMD_SHOW_CALL_PROGRAM, CMD_SHOW_LAUNCHER, CMD_LAUNCHER_TO_FRONT, CMD_SEND_VOLUME,
        CMD_START_DMB, CMD_START_TPEG, CMD_SET_VOLUME, CMD_VOLUME_UP, CMD_VOLUME_DOWN, CMD_BROADCAST_VOLUME,
        CMD_START_REARCAM, CMD_SET_VOLUME_ALL, CMD_SAVE_STATE, CMD_START_NAVIGATION, CMD_LEAVE_TO_DESKTOP };
    const std::set<UINT> messages { WM_LAUNCHER_COMMAND, WM_LAUNCHER_REQUEST, WM_LAUNCHER_ACTION, WM_STORAGE_EVENT,
        WM_SDCARD_ERROR };
    std::set<WPARAM> table_commands;
    for (const auto& entry : programs::CommandCodes()) {
        EXPECT_NE(entry.run, nullptr);
        // The insert reports false for a code that is already there, so a second handler for it is
        // caught; a set alone would hide the duplicate.
        EXPECT_TRUE(table_commands.insert(entry.code).second) << "one handler for " << entry.code;
    }
    std::set<UINT> table_messages;
    for (const auto& entry : programs::CommandMessages()) {
        EXPECT_NE(entry.run, nullptr);
        EXPECT_TRUE(table_messages.insert(entry.message).second) << "one handler for " << entry.message;
    }
    // Equality works both ways: a command that lost its handler fails here, and so does a new
    // table entry that is not in the list above.
    EXPECT_EQ(table_commands, commands);
    EXPECT_EQ(table_messages, messages);
}

}

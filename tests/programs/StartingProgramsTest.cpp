/*
 * Checks how the program controller starts other programs and tells whether they run, from the
 * bare start record up to the items and commands that lead to a start. A test installs programs at
 * CE paths, acts through Controller() and reads back with StartedWith what arguments arrived,
 * which also waits for the start. An unset result means no start, while Words {} means a start
 * without arguments, so a comparison with Words {} proves both. Handle counts taken around the
 * calls show whether a handle was left open.
 */
#include "ProgramsFixture.h"

#include "base/MessageCatalogue.h"
#include "platform/core/HandleTable.h"
#include "platform/window/MessageBoxPolicy.h"
#include "programs/StartRecord.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace launcher;
using testing_support::Delivery;
using testing_support::ProgramsTest;
using testing_support::Via;

using Words = std::vector<std::string>;

// The count covers the whole process, so tests compare it before and after a call and not with a
// fixed number.
std::size_t OpenHandles()
{
    return ce::HandleTable::Instance().Count();
}

class StartingPrograms : public ProgramsTest {};

TEST_F(StartingPrograms, TheStartRecordAsksForTheDefaultActionAShownWindowAndTheProcessWithoutSystemDialogs)
{
    SHELLEXECUTEINFOW info = programs::MakeStartRecord(m_main, u"\\ResidentFlash\\DMB\\DMBPlayer.exe", u"TPEG Only");
    EXPECT_EQ(info.cbSize, sizeof info);
    // SEE_MASK_NOCLOSEPROCESS (0x40) plus SEE_MASK_FLAG_NO_UI (0x400).
    EXPECT_EQ(info.fMask, 0x440u) << "the process handle, and no error dialog of the system's own";
    EXPECT_EQ(info.hwnd, m_main);
    EXPECT_EQ(info.lpVerb, nullptr);
    // The view makes this a comparison of texts; the bare pointers would compare addresses.
    EXPECT_EQ(ce::WStringView(info.lpFile), u"\\ResidentFlash\\DMB\\DMBPlayer.exe");
    EXPECT_EQ(ce::WStringView(info.lpParameters), u"TPEG Only");
    EXPECT_EQ(info.lpDirectory, nullptr);
    EXPECT_EQ(info.nShow, SW_SHOWNORMAL);
    EXPECT_EQ(info.hInstApp, nullptr);
    EXPECT_EQ(info.lpIDList, nullptr);
    EXPECT_EQ(info.lpClass, nullptr);
    EXPECT_EQ(info.hkeyClass, nullptr);
    EXPECT_EQ(info.dwHotKey, 0u);
    EXPECT_EQ(info.hIcon, nullptr);
    EXPECT_EQ(info.hProcess, nullptr);
}

TEST_F(StartingPrograms, StartProgramStartsThePathWithItsArgumentsAndKeepsNoHandle)
{
    struct Case {
        const char16_t* path;
        const char16_t* arguments;
        const char* installed_at;
        Words started_with;
    };
    // The third path differs in case from where its program is installed, and the last is a bare
    // name found in \Windows. "TPEG Only" and "-h 0" must each arrive as one argument, not split
    // at the space.
    const Case cases[] = {
        { u"\\ResidentFlash\\VXRoad\\VXRoad.exe", u"", "\\ResidentFlash\\VXRoad\\VXRoad.exe", {} },
        { u"\\ResidentFlash\\DMB\\DMBPlayer.exe", u"TPEG Only", "\\ResidentFlash\\DMB\\DMBPlayer.exe",
            { "TPEG Only" } },
        { u"\\Residentflash\\programs\\RearCAM.exe", u"-h 0", "\\ResidentFlash\\Programs\\RearCAM.exe", { "-h 0" } },
        { u"explorer.exe", u"", "\\Windows\\explorer.exe", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ce::Utf8FromWide(c.path));
        InstallProgram(c.installed_at);
        // Taken after the install, so that only the start itself is measured.
        std::size_t handles = OpenHandles();
        EXPECT_TRUE(Controller().StartProgram(c.path, c.arguments));
        EXPECT_EQ(OpenHandles(), handles) << "the process handle is closed at once";
        EXPECT_EQ(StartedWith(c.installed_at), c.started_with);
    }
}

TEST_F(StartingPrograms, StartProgramFailsWithTheSystemsReasonWhenThereIsNoProgram)
{
    m_device.MakeFolder("ResidentFlash");
    struct Case {
        const char16_t* path;
        DWORD error;
    };
    // Only \ResidentFlash exists: a missing file directly in it gives ERROR_FILE_NOT_FOUND, a
    // missing folder on the way gives ERROR_PATH_NOT_FOUND, and a bare name found nowhere counts
    // as a missing file.
    const Case cases[] = {
        { u"\\ResidentFlash\\VXRoad.exe", ERROR_FILE_NOT_FOUND },
        { u"\\ResidentFlash\\VXRoad\\VXRoad.exe", ERROR_PATH_NOT_FOUND },
        { u"explorer.exe", ERROR_FILE_NOT_FOUND },
    };
    std::size_t handles = OpenHandles();
    for (const Case& c : cases) {
        // Cleared so that an error left by an earlier call cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(Controller().StartProgram(c.path, u""));
        EXPECT_EQ(GetLastError(), c.error) << ce::Utf8FromWide(c.path);
    }
    EXPECT_EQ(OpenHandles(), handles);
    EXPECT_TRUE(m_programs.Log().empty()) << "nothing is reported here";
}

TEST_F(StartingPrograms, IsProcessRunningComparesWholeExecutableNamesInAnyCase)
{
    struct Case {
        const char16_t* name;
        bool running;
    };
    // The false rows each miss a whole name in one way: no extension, a first letter short, a
    // trailing space, a full path, empty and null.
    const Case cases[] = {
        { u"explorer.exe", true },
        { u"EXPLORER.EXE", true },
        { u"Explorer.Exe", true },
        { u"VXROAD.EXE", true },
        { u"dmbplayer.exe", true },
        { u"explorer", false },
        { u"xplorer.exe", false },
        { u"explorer.exe ", false },
        { u"\\Windows\\explorer.exe", false },
        { u"", false },
        { nullptr, false },
    };
    // One table serves both passes: with nothing started every row must be false, so
    // "explorer.exe" is expected false in the first pass and true in the second.
    auto check = [&](bool started) {
        std::size_t handles = OpenHandles();
        for (const Case& c : cases) {
            EXPECT_EQ(Controller().IsProcessRunning(c.name), started && c.running)
                << (c.name ? ce::Utf8FromWide(c.name) : "(null)") << (started ? " among three" : " with none");
        }
        EXPECT_EQ(OpenHandles(), handles) << "every snapshot is closed";
    };
    check(false);
    // The first, a middle and the last entry of the list are each found.
    for (const char* path :
        { "\\Windows\\explorer.exe", "\\ResidentFlash\\VXRoad\\VXRoad.exe", "\\ResidentFlash\\DMB\\DMBPlayer.exe" }) {
        InstallProgram(path);
        ASSERT_TRUE(Controller().StartProgram(ce::WideFromUtf8(path).c_str(), u""));
        // Waits until the program has really started, so that the second pass does not look too
        // early.
        ASSERT_TRUE(StartedWith(path));
    }
    check(true);
}

TEST_F(StartingPrograms, AProgramThatEndedIsNoLongerRunning)
{
    InstallProgram("\\Windows\\explorer.exe");
    ASSERT_TRUE(Controller().StartProgram(u"explorer.exe", u""));
    ASSERT_TRUE(StartedWith("\\Windows\\explorer.exe"));
    EXPECT_TRUE(Controller().IsProcessRunning(u"explorer.exe"));
    // The installed program runs until this file is gone. Its end takes a moment, hence the
    // polling for up to 15 s.
    std::filesystem::remove(m_device.Host(".keep-running"));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (Controller().IsProcessRunning(u"explorer.exe") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(Controller().IsProcessRunning(u"explorer.exe"));
}

// Item 0 is the navigation program, which the usage lock concerns; RunItem takes the index in this
// list.
const std::vector<testing_support::ItemSpec> kTwoPrograms = {
    { "kaTrip", "excute", "\\ResidentFlash\\VXRoad\\VXRoad.exe", "VXRoad", WM_USER + 50, 7, -3, "카트립 오류" },
    { "meter", "excute", "\\ResidentFlash\\Meter\\TariffBox.exe", "TariffBox", WM_USER + 52, 3, 4, "미터기 오류" },
};

TEST_F(StartingPrograms, AnItemWhoseProgramIsNotRunningIsStartedWithoutArguments)
{
    LoadItems(kTwoPrograms);
    // The installs have to follow LoadItems, which leaves no program installed.
    InstallProgram("\\ResidentFlash\\VXRoad\\VXRoad.exe");
    InstallProgram("\\ResidentFlash\\Meter\\TariffBox.exe");

    Controller().RunItem(0);
    Controller().RunItem(1);
    EXPECT_EQ(StartedWith("\\ResidentFlash\\VXRoad\\VXRoad.exe"), Words {});
    EXPECT_EQ(StartedWith("\\ResidentFlash\\Meter\\TariffBox.exe"), Words {});
    EXPECT_TRUE(PopupTexts().empty());
    EXPECT_FALSE(IsWindowVisible(m_main));
}

TEST_F(StartingPrograms, TheUsageLockKeepsTheNavigationProgramFromStarting)
{
    LoadItems(kTwoPrograms);
    // Installed all the same, so that the lock is the only thing that can keep it from starting.
    InstallProgram("\\ResidentFlash\\VXRoad\\VXRoad.exe");
    SetUsageLock(true);

    Controller().RunItem(0);
    EXPECT_EQ(RunningCount(u"VXRoad.exe"), 0);
    EXPECT_EQ(PopupTexts(), std::vector<ce::WString> { u"\r\n카트립 사용이 제한된 상태입니다." });
}

TEST_F(StartingPrograms, TheCallProgramIsStartedFromItsConfiguredPathWhenItDoesNotRun)
{
    // With no items loaded, the path cannot come from the item table.
    LoadItems({});
    InstallProgram(kCallProgramPath);

    Controller().RunItem(ITEM_CMD_CALL_PROGRAM);
    EXPECT_EQ(StartedWith(kCallProgramPath), Words {});
    EXPECT_TRUE(PopupTexts().empty());
    EXPECT_FALSE(IsWindowVisible(m_main)) << "the launcher stays behind";
}

TEST_F(StartingPrograms, LeavingToTheDesktopStartsTheShellOnlyWhenItDoesNotRunAndThenEndsTheLauncher)
{
    InstallProgram("\\Windows\\explorer.exe");
    // The order matters: the shell started in the first pass is the one already running in the
    // second.
    for (bool running_before : { false, true }) {
        SCOPED_TRACE(running_before ? "the shell runs" : "the shell does not run");
        // Drops the WM_DESTROY logged in the first pass, which would spoil the comparison in the
        // second.
        m_programs.Clear();
        ASSERT_EQ(RunningCount(u"explorer.exe"), running_before ? 1 : 0);

        Controller().RunItem(ITEM_CMD_LEAVE_TO_DESKTOP);
        EXPECT_EQ(RunningCount(u"explorer.exe"), 1) << "one shell";
        EXPECT_TRUE(StartedWith("\\Windows\\explorer.exe"));
        // Must be checked before RunUntilIdle delivers the message; an end that was sent would
        // already be in the log here.
        EXPECT_TRUE(m_programs.LogOf(m_main).empty()) << "the end is posted";
        m_programs.RunUntilIdle();
        const std::vector<Delivery> expected = { { "Launcher", WM_DESTROY, 0, 0, Via::Post } };
        EXPECT_EQ(Deliveries(m_programs.LogOf(m_main)), expected);
        EXPECT_TRUE(ce::MessageBoxPolicy::History().empty());
    }
}

TEST_F(StartingPrograms, TheDmbPlayerAndTheRearCameraStartInTheModeTheirCommandAsksFor)
{
    const std::string dmb = "\\ResidentFlash\\DMB\\DMBPlayer.exe";
    const std::string camera = "\\ResidentFlash\\Programs\\RearCAM.exe";
    InstallProgram(dmb);
    InstallProgram(camera);
    struct Case {
        const char* what;
        int enable;
        WPARAM code;
        LPARAM lParam;
        bool call_program_runs;
        // Refers to dmb or camera above, which outlive the table.
        const std::string& program;
        std::string mode; // "%d": the call program's window
    };
    // With the item enabled, the value of 301 picks the mode, 0 for NORMAL and 1 for ICON; with it
    // disabled, 301 and 302 both lead to "TPEG Only".
    const Case cases[] = {
        { "301 in the full player", 1, CMD_START_DMB, 0, false, dmb, "NORMAL" },
        { "301 with a value as an icon", 1, CMD_START_DMB, 1, false, dmb, "ICON" },
        { "302 for the traffic data", 1, CMD_START_TPEG, 0, false, dmb, "TPEG" },
        { "302 with the item disabled", 0, CMD_START_TPEG, 0, false, dmb, "TPEG Only" },
        { "301 with the item disabled", 0, CMD_START_DMB, 0, false, dmb, "TPEG Only" },
        { "410 without the call program", 1, CMD_START_REARCAM, 0, false, camera, "-h 0" },
        { "410 told the call program's window", 1, CMD_START_REARCAM, 0, true, camera, "-h %d" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::ItemSpec item { .title = "dmb", .action = "excute", .exepath = dmb, .exetitle = "DMBPLAYER" };
        item.enable = c.enable;
        // The settings outlive a pass of the loop, so they are released for this case's enable
        // value to be loaded afresh.
        settings::DeviceSettings::Release();
        LoadItems({ item });
        // Removes the record of an earlier case, whose arguments StartedWith could otherwise
        // return. For the player the name is ".started-DMBPlayer.exe", the part after the last
        // backslash.
        std::filesystem::remove(m_device.Host(".started-" + c.program.substr(c.program.rfind('\\') + 1)));
        testing_support::OtherPrograms running;
        HWND call_program = c.call_program_runs ? running.Start(window_names::kCallProgramTitle, true) : nullptr;
        std::string mode = c.mode;
        // The window exists only now, so the "%d" of the table is never formatted but replaced
        // whole. The handle is written as a signed 32-bit decimal: 0x80000001 would read "-h
        // -2147483647".
        if (call_program)
            mode = "-h " + std::to_string(static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(call_program)));

        EXPECT_EQ(Controller().HandleCommand(WM_LAUNCHER_ACTION, c.code, c.lParam), 1);
        EXPECT_EQ(StartedWith(c.program), Words { mode });
        EXPECT_TRUE(PopupTexts().empty());
    }
}

}

/*
 * These tests run the launcher's start from the outside: the boot copy of navigation data, the
 * single-instance check, a missing configuration, the resources, the memory division and the
 * hand-over to the naming tool. StartingUp arranges files and registry keys, then starts through
 * the fixture or calls WinMain directly, and judges by what is left in files, registry, windows
 * and message boxes. NamingTool uses real processes of the host, which run alongside the test, so
 * their effects are polled for with WaitFor. Two files in the device's root connect test and tool:
 * one keeps the tool running, the other counts its starts.
 */
#include "MainWindowFixture.h"

#include "platform/core/CodePage.h"
#include "platform/devices/MainModule.h"
#include "platform/process/ProcessApi.h"
#include "platform/process/ProcessList.h"
#include "platform/window/MessageBoxPolicy.h"
#include "platform/window/WindowApi.h"
#include "shell/ProgramResources.h"
#include "shell/StartUp.h"
#include "ui/ScreenManager.h"

#include <chrono>
#include <thread>

namespace {

using namespace launcher;
using launcher::ui::ScreenManager;

constexpr const WCHAR* kNavigationKey = u"\\SOFTWARE\\VXRoad";

// The registry value "User Dir" as text, or nothing when it is not there.
std::optional<std::u16string> UserDir()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNavigationKey, 0, 0, &key) != ERROR_SUCCESS)
        return std::nullopt;
    WCHAR text[32] {};
    // The size goes in and comes out in bytes. A value longer than the 64 bytes of the buffer
    // makes the query fail and is reported as nothing.
    DWORD size = sizeof text;
    DWORD type = 0;
    LONG result = RegQueryValueExW(key, u"User Dir", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    // The length comes from the stored size, so a stored terminating zero stays in the result and
    // the caller can check that it was written.
    return std::u16string(text, size / sizeof(WCHAR));
}

bool NavigationKeyExists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNavigationKey, 0, 0, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Returns void because ASSERT_EQ needs that. A failure leaves only this function, and the calling
// test goes on.
void CreateNavigationKey()
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kNavigationKey, 0, nullptr, 0, 0, nullptr, &key, &disposition),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

class StartingUp : public testing_support::MainWindowTest {
protected:
    // What main does before it calls WinMain.
    StartingUp() { shell::RegisterProgramResources(); }

    // New navigation data on the SD card, an older copy in flash with a
    // leftover of an interrupted copy.
    void PrepareNavigationData() const
    {
        m_device.WriteFile("SDMMC/kaTrip/VXRoad/map.dat", "new map");
        m_device.WriteFile("ResidentFlash/VXRoad/map.dat", "old map");
        m_device.WriteFile("ResidentFlash/VXRoad/map.dat.new", "leftover");
    }
};

TEST_F(StartingUp, TheBootScenarioBringsTheCardsDataThroughFlashIntoTheMemoryDiskBeforeTheWindowShows)
{
    Configure();
    PrepareNavigationData();
    CreateNavigationKey();
    ASSERT_TRUE(MainWindowTest::StartUp());
    EXPECT_TRUE(IsWindowVisible(Main()));
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/VXRoad/map.dat"), "new map");
    EXPECT_FALSE(m_device.Exists("SDMMC/kaTrip")) << "taken from the card";
    EXPECT_FALSE(m_device.Exists("ResidentFlash/VXRoad/map.dat.new"));
    EXPECT_EQ(m_device.ReadFile("kaTrip/VXRoad/map.dat"), "new map");
    std::vector<std::string> names;
    for (const auto& record : m_application.boot_inventory.records())
        names.push_back(ce::Utf8FromWide(record->name()));
    // The inventory holds names relative to the data folder, with a backslash, and the leftover
    // file must not appear in it.
    EXPECT_EQ(names, std::vector<std::string> { "VXRoad\\map.dat" });
    // Seven characters and the terminating zero: 16 bytes.
    EXPECT_EQ(UserDir(), std::u16string(u"\\kaTrip\0", 8));
}

// The navigation key is deliberately not created here. The memory disk folder is still made, but
// the start must not add the key just to store its value.
TEST_F(StartingUp, WithoutTheNavigationProgramsKeyNoKeyIsMade)
{
    Configure();
    ASSERT_TRUE(MainWindowTest::StartUp());
    EXPECT_TRUE(m_device.Exists("kaTrip"));
    EXPECT_FALSE(NavigationKeyExists());
}

TEST_F(StartingUp, ASecondLauncherEndsWithCodeZeroAndTouchesNothing)
{
    Configure();
    PrepareNavigationData();
    CreateNavigationKey();
    // This plays the first launcher. The mutex is released at once but its handle stays open, so
    // the name exists without an owner: the existence of the name alone must stop the second
    // launcher.
    HANDLE first = CreateMutexW(nullptr, TRUE, u"Launcher");
    ASSERT_NE(first, nullptr);
    ReleaseMutex(first);

    // An array and not a literal, because WinMain takes a pointer to writable text.
    WCHAR no_arguments[] = u"";
    EXPECT_EQ(shell::WinMain(ce::MainModule::Handle(), nullptr, no_arguments, SW_SHOW), 0);
    EXPECT_EQ(FindWindowW(u"LAUNCHER", nullptr), nullptr);
    // The card, the flash and even the leftover file are as prepared, so the second launcher gave
    // up before any of the copying began.
    EXPECT_EQ(m_device.ReadFile("SDMMC/kaTrip/VXRoad/map.dat"), "new map");
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/VXRoad/map.dat"), "old map");
    EXPECT_TRUE(m_device.Exists("ResidentFlash/VXRoad/map.dat.new"));
    EXPECT_FALSE(m_device.Exists("kaTrip"));
    EXPECT_EQ(UserDir(), std::nullopt);
    EXPECT_TRUE(ce::MessageBoxPolicy::History().empty());
    // The named mutex lives until its last handle is closed; left open, it would make later tests
    // in this process look like second launchers.
    CloseHandle(first);
}

// Configure is not called, which is what makes the configuration missing here.
TEST_F(StartingUp, WithoutTheConfigurationWinMainEndsWithCode18AfterTellingTheUser)
{
    WCHAR no_arguments[] = u"";
    EXPECT_EQ(shell::WinMain(ce::MainModule::Handle(), nullptr, no_arguments, SW_SHOW), 18);
    std::vector<ce::MessageBoxPolicy::Record> boxes = ce::MessageBoxPolicy::History();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(ce::Utf8FromWide(boxes[0].text), "시스템 설정 파일을 찾을 수 없습니다.");
    EXPECT_EQ(FindWindowW(u"LAUNCHER", nullptr), nullptr) << "gone with the loop";
    EXPECT_EQ(FindWindowW(u"VOLWND", nullptr), nullptr);
}

TEST_F(StartingUp, TheProgramsResourcesNameTheWindowAndItsAcceleratorsChangeNothing)
{
    Configure();
    ASSERT_TRUE(MainWindowTest::StartUp());
    EXPECT_EQ(FindWindowW(u"LAUNCHER", u"Launcher"), Main());
    EXPECT_NE(LoadIconW(ce::MainModule::Handle(), MAKEINTRESOURCEW(shell::kApplicationIcon)), nullptr);
    HACCEL accelerators = LoadAcceleratorsW(ce::MainModule::Handle(), MAKEINTRESOURCEW(shell::kAcceleratorTable));
    ASSERT_NE(accelerators, nullptr);
    // What the start itself queued, told the other programs or wrote as state is cleared away, so
    // the checks below see only the effects of the keys and of the end.
    RunUntilIdle();
    m_programs.Clear();
    MarkStateUnwritten();

    // Ctrl+A and Ctrl+Q, then the end as the system gives it.
    for (WPARAM key : { WPARAM { 'A' }, WPARAM { 'Q' } }) {
        // The keys are posted because accelerators are matched by the loop as it takes messages
        // from the queue; a sent key would go past the table.
        Post(WM_KEYDOWN, VK_CONTROL, 0);
        Post(WM_KEYDOWN, key, 0);
        Post(WM_KEYUP, key, 0);
        Post(WM_KEYUP, VK_CONTROL, 0);
    }
    // Queued behind all the keys, so the loop handles both combinations before it ends; without
    // this message it would go on waiting.
    Post(WM_DESTROY, 0, 0);
    EXPECT_EQ(shell::RunMessageLoop(accelerators), 0);
    EXPECT_TRUE(m_programs.Log().empty());
    EXPECT_TRUE(ce::MessageBoxPolicy::History().empty());
    EXPECT_TRUE(StateWritten()) << "by the end only";
}

TEST_F(StartingUp, TheStoreGetsTenMegabytesMoreOnlyBelow15000Kilobytes)
{
    struct Case {
        DWORD store_pages;
        DWORD page_size;
        DWORD store_after;
    };
    // The limit is exact: 3750 pages of 4096 bytes are 15000 KB and stay, while 3749 pages are
    // 14996 KB and gain 10 MB, which is 2560 pages, giving 6309. With pages of 1024 bytes the same
    // 10 MB are 10240 pages, so 14999 becomes 25239.
    const Case cases[] = {
        { 3750, 4096, 3750 },
        { 3749, 4096, 6309 },
        { 2560, 4096, 5120 },
        { 15000, 1024, 15000 },
        { 14999, 1024, 25239 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.store_pages) + " pages of " + std::to_string(c.page_size));
        // The memory is 120 MB in each case: 30720 pages of 4096 bytes or 122880 of 1024. The
        // total must stay the same, so the program memory gives up what the store gains.
        const DWORD total = 30720 * 4096 / c.page_size;
        ASSERT_TRUE(ce::MemoryDivision::Write({ c.store_pages, total - c.store_pages, c.page_size }));
        shell::AdjustMemoryDivision();
        ce::MemoryDivision::Pages after = ce::MemoryDivision::Read();
        EXPECT_EQ(after.store, c.store_after);
        EXPECT_EQ(after.Total(), total);
    }
}

// The naming tool on the SD card and the desktop shell are programs of
// this host; the tool notes each start in the device's root and runs until
// the test ends.
class NamingTool : public testing_support::MainWindowTest {
protected:
    // Absent leaves no tool file on the card; Broken puts a file there that exists but cannot be
    // executed.
    enum class Tool { Absent, Runnable, Broken };

    NamingTool()
    {
        Configure();
        // With an executable desktop shell in place, leaving to the desktop succeeds and adds no
        // error box to m_boxes.
        m_device.WriteFile("Windows/explorer.exe", "#!/bin/sh\n");
        std::filesystem::permissions(m_device.Host("Windows/explorer.exe"), std::filesystem::perms::owner_all);
        ce::MessageBoxPolicy::SetHandler([this](const ce::MessageBoxPolicy::Record& box) {
            m_boxes.push_back(ce::Utf8FromWide(box.caption) + ": " + ce::Utf8FromWide(box.text));
            return IDOK;
        });
    }
    // Runs before the base class is torn down, while the device's files that StopTool needs are
    // still there.
    ~NamingTool() override { StopTool(); }

    void Install(Tool tool, bool marker) const
    {
        if (marker)
            m_device.WriteFile("SDMMC/NAM_COMPLETE", "");
        if (tool == Tool::Absent)
            return;
        // Has to exist before the tool starts, because the script ends as soon as it finds this
        // file gone.
        m_device.WriteFile(kKeepRunning, "");
        // The script adds one line per start, then looks for the keep-running file every 0.05
        // seconds. It stops by itself after 1200 rounds, about a minute, should the file never be
        // removed.
        m_device.WriteFile("SDMMC/R7_Naming.exe",
            tool == Tool::Runnable ? "#!/bin/sh\n"
                                     "echo started >> \"$CE_ROOT/naming-starts\"\n"
                                     "i=0\n"
                                     "while [ -e \"$CE_ROOT/keep-running\" ] && [ $i -lt 1200 ]; do\n"
                                     "  sleep 0.05; i=$((i+1))\n"
                                     "done\n"
                                   : "not a program");
        // Without the execute permission the start itself fails, whatever the file contains.
        std::filesystem::permissions(m_device.Host("SDMMC/R7_Naming.exe"),
            tool == Tool::Runnable ? std::filesystem::perms::owner_all : std::filesystem::perms::owner_read);
    }

    static int Running()
    {
        int count = 0;
        for (const ce::ProcessList::Entry& entry : ce::ProcessList::Running())
            count += ce::EqualsIgnoreCase(entry.exe_name, u"R7_Naming.exe") ? 1 : 0;
        return count;
    }

    // Starts the tool as if it ran before the launcher, and waits until it
    // is listed.
    void RunToolBefore() const
    {
        SHELLEXECUTEINFOW info {};
        info.cbSize = sizeof info;
        info.lpFile = u"\\SDMMC\\R7_Naming.exe";
        ASSERT_TRUE(ShellExecuteExW(&info));
        // Being listed and having noted the start are separate steps of the new process, so both
        // are waited for; otherwise a test could read a count of 0 while the tool already runs.
        ASSERT_TRUE(WaitFor([] { return Running() == 1; }));
        ASSERT_TRUE(WaitFor([this] { return Starts() == 1; }));
    }

    // How often the tool was started.
    int Starts() const
    {
        // The script makes the log on its first start, so no file means no start.
        if (!m_device.Exists("naming-starts"))
            return 0;
        std::string log = m_device.ReadFile("naming-starts");
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }

    void StopTool() const
    {
        // Removing a file that is not there is no error, so this also serves tests that installed
        // no tool. The wait gives up after its time limit and its result is not checked.
        std::filesystem::remove(m_device.Host(kKeepRunning));
        WaitFor([] { return Running() == 0; });
    }

    template <typename Condition>
    static bool WaitFor(Condition condition)
    {
        // The condition is tested before the deadline, so one that already holds succeeds at once;
        // otherwise it is polled every 10 ms for up to 15 seconds.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    static constexpr const char* kKeepRunning = "keep-running";
    std::vector<std::string> m_boxes;
};

TEST_F(NamingTool, AToolThatHasDoneItsWorkIsDeletedWithItsMarkerAndTheLauncherStarts)
{
    // The second round has the marker without the tool: the marker must still go, and a missing
    // tool must not raise a box.
    for (Tool tool : { Tool::Runnable, Tool::Absent }) {
        Install(tool, true);
        CreateMainWindow();
        // RunUntilIdle gives -1 while the launcher is still running, and its exit code once it has
        // ended, as the 0 in the tests below.
        EXPECT_EQ(RunUntilIdle(), -1) << "the launcher runs on";
        EXPECT_FALSE(m_device.Exists("SDMMC/NAM_COMPLETE"));
        EXPECT_FALSE(m_device.Exists("SDMMC/R7_Naming.exe"));
        EXPECT_NE(ScreenManager::Instance()->HomeScreen(), nullptr);
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_EQ(Starts(), 0);
        EndMainWindow();
    }
}

TEST_F(NamingTool, AToolStillToRunIsStartedUnlessItRunsAndTheLauncherLeavesToTheDesktopForIt)
{
    Install(Tool::Runnable, false);
    CreateMainWindow();
    EXPECT_EQ(RunUntilIdle(), 0) << "the launcher ended";
    // The script writes its line some time after the launcher has started it, so the count is
    // waited for.
    EXPECT_TRUE(WaitFor([this] { return Starts() == 1; }));
    EXPECT_TRUE(m_device.Exists("SDMMC/R7_Naming.exe")) << "kept until it has done its work";
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(NamingTool, ARunningToolIsNotStartedAgain)
{
    Install(Tool::Runnable, false);
    RunToolBefore();
    CreateMainWindow();
    EXPECT_EQ(RunUntilIdle(), 0) << "the launcher ended";
    // A program the launcher starts is listed before its start returns, and
    // the tool runs on: a second start would show here already.
    EXPECT_EQ(Running(), 1);
    // The single start is the one made by RunToolBefore.
    EXPECT_EQ(Starts(), 1);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(NamingTool, AToolThatCannotStartIsReportedAndTheLauncherLeavesAllTheSame)
{
    Install(Tool::Broken, false);
    CreateMainWindow();
    EXPECT_EQ(RunUntilIdle(), 0) << "the launcher ended";
    // Exactly one box: the failed tool is reported, and leaving to the desktop afterwards succeeds
    // without another.
    EXPECT_EQ(m_boxes, std::vector<std::string> { "오류: 나밍 프로그램을 실행할 수 없습니다." });
}

}

#include "Terminal.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using testing_support::ChildProcess;
using testing_support::SameRegion;

std::string HostFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class StartAndEnd : public testing_support::TerminalScenario {
protected:
    // The scenarios look at the home screen and tap it, and start the
    // programs they want themselves.
    StartAndEnd() { SetUsageLock(); }
};

// New map data on the SD card reaches flash and leaves the card; the
// memory disk then holds the flash copy, the navigation program is told
// where it is, and the home screen shows.
TEST_F(StartAndEnd, StartUpTakesTheSdCardDataIntoFlashAndFillsTheMemoryDisk)
{
    const std::string new_map = HostFile(m_device.Host("SDMMC/kaTrip/VXRoad/Map/KOR_Base.dat"));
    ASSERT_FALSE(new_map.empty());
    StartLauncher();

    EXPECT_FALSE(m_device.Exists("SDMMC/kaTrip"));
    EXPECT_EQ(HostFile(m_device.Host("ResidentFlash/VXRoad/Map/KOR_Base.dat")), new_map);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_device.Host("ResidentFlash/VXRoad"))) {
        std::filesystem::path relative = std::filesystem::relative(entry.path(), m_device.Host("ResidentFlash"));
        EXPECT_TRUE(std::filesystem::exists(m_device.Host("kaTrip") / relative)) << relative;
        if (entry.is_regular_file()) {
            EXPECT_EQ(HostFile(m_device.Host("kaTrip") / relative), HostFile(entry.path())) << relative;
        }
    }
    TermctlResult user_dir = Termctl({ "reg", "get", "HKLM", "\\SOFTWARE\\VXRoad", "User Dir" });
    EXPECT_EQ(user_dir.exit_code, 0) << user_dir.err;
    EXPECT_NE(user_dir.out.find("\\kaTrip"), std::string::npos) << user_dir.out;
    EXPECT_NE(m_device.DebugLog().find("XCopy Time["), std::string::npos);

    EXPECT_TRUE(WaitFor([&] { return SameRegion(Screen(), HomeScreen(0, false), { 0, 0, 800, 400 }); }));
}

TEST_F(StartAndEnd, ASecondLauncherEndsAtOnceWithZeroAndLeavesTheFirstAlone)
{
    StartLauncher();
    ChildProcess second({ LAUNCHER_PATH, "--root", m_device.root().string() });
    EXPECT_EQ(second.Wait(10000), 0);
    EXPECT_EQ(launcher().Wait(0), -1);
    EXPECT_EQ(Termctl({ "find", "--class", "LAUNCHER" }).exit_code, 0);
}

// SIGTERM ends the launcher as the system would: its state file written,
// the middleware left.
TEST_F(StartAndEnd, SigtermSavesTheStateAndEndsWithZero)
{
    StartLauncher();
    ASSERT_EQ(Termctl({ "key", "volup" }).exit_code, 0);
    const std::string state = "ResidentFlash/Quilmet/Launcher/state.dat";
    ASSERT_TRUE(WaitFor([&] { return m_device.ReadFile(state).substr(0, 5) == std::string("\0\x09\0\0\0", 5); }));
    // Spoilt behind the launcher's back: only the save at the end puts the
    // state back.
    m_device.WriteFile(state, std::string(9, '\0'));

    EXPECT_EQ(StopLauncher(SIGTERM), 0);
    std::string saved = m_device.ReadFile(state);
    ASSERT_EQ(saved.size(), 9u);
    EXPECT_EQ(saved.substr(0, 5), std::string("\0\x09\0\0\0", 5));
    EXPECT_NE(m_device.ReadFile(".device/trace.jsonl").find("deregister_client"), std::string::npos);
}

// Five taps along the left border in the configured order, then Yes: the
// sibling programs are told to end, the desktop shell starts with its task
// bar, and the launcher ends.
TEST_F(StartAndEnd, TheServiceTapsAndYesLeaveToTheDesktop)
{
    StartLauncher();
    RunProgram("\\ResidentFlash\\Quilmet\\Quilmet.exe");
    RunProgram("\\ResidentFlash\\programs\\TextInbox.exe");
    RunProgram("\\ResidentFlash\\programs\\LinkAgent.exe");
    RunProgram("\\ResidentFlash\\programs\\TariffBox.exe");
    for (const char* title : { "TextInbox", "LinkAgent", "TariffBox" })
        ASSERT_TRUE(WaitFor([&] { return Termctl({ "find", "--title", title }).exit_code == 0; })) << title;
    ASSERT_EQ(Termctl({ "key", "launcher" }).exit_code, 0);

    // Zone 2, 0, 3, 4, 1: the middle of the left edge, the top edge, the
    // lower left edge, the bottom edge, the upper left edge.
    for (auto [x, y] : { std::pair { 18, 265 }, { 88, 42 }, { 18, 397 }, { 88, 463 }, { 18, 133 } })
        Tap(x, y);
    TermctlResult box = Termctl({ "msgbox", "--answer", "yes", "--wait", "30000" });
    ASSERT_EQ(box.exit_code, 0) << box.err;
    EXPECT_NE(box.out.find("Quit?"), std::string::npos) << box.out;

    EXPECT_EQ(launcher().Wait(15000), 0);
    EXPECT_TRUE(WaitFor([&] { return Termctl({ "find", "--class", "HHTaskBar" }).exit_code == 0; }));
    EXPECT_TRUE(IsRunning("explorer.exe"));
    // The modem and meter programs are asked to quit with a message of
    // their own; the others are destroyed.
    struct Ending {
        const char* program;
        UINT message;
    };
    for (Ending ending : { Ending { "Quilmet.exe", WM_DESTROY }, Ending { "TextInbox.exe", WM_DESTROY },
             Ending { "LinkAgent.exe", 2119 }, Ending { "TariffBox.exe", 2119 } }) {
        EXPECT_TRUE(WaitFor([&] { return !IsRunning(ending.program); })) << ending.program;
        auto received = ReceivedBy(ending.program);
        EXPECT_TRUE(std::any_of(received.begin(), received.end(), [&](const auto& m) {
            return m.msg == ending.message;
        })) << ending.program;
    }
}

}

// Other programs that misbehave: one floods the launcher with posts, one
// stops answering what the launcher sends it, one ends while the launcher
// waits on it, and some send what no program of the terminal would. The
// launcher goes on, keeps its memory and its state, and answers its user.

#include "Terminal.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::kSelfCheck;
using testing_support::kVolumeButtonMiddle;

// How long the launcher waits on another program before it goes on.
constexpr auto kSendTimeout = std::chrono::milliseconds(5000);

// Sanitizer builds run the launcher several times slower: the margins on
// its answers grow with it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSlowdown = 3;
#else
constexpr int kSlowdown = 1;
#endif
constexpr std::chrono::milliseconds Margin(int ms)
{
    return std::chrono::milliseconds(ms * kSlowdown);
}

class HostilePeers : public testing_support::TerminalScenario {
protected:
    HostilePeers()
    {
        // The launcher's own start of the navigation program would put a
        // full-screen window over the home screen: the usage lock keeps it
        // from starting.
        SetUsageLock();
    }

    // Replaces a program of the sample by one started with further
    // options of termctl peer, its window hidden behind the home screen.
    void InstallProgram(const std::string& ce_folder, const std::string& exe, const std::string& window_class,
        const std::string& title, const std::string& options) const
    {
        std::string relative = ce_folder + "/" + exe;
        m_device.WriteFile(relative,
            "#!/bin/sh\nexec \"$CE_ROOT/Windows/program.sh\" " + exe + " --class " + window_class + " --title " + title
                + " --hidden " + options + " -- \"$@\"\n");
        std::filesystem::permissions(
            m_device.Host(relative), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    }

    // The launcher's resident memory now and at its peak, in KiB.
    struct Memory {
        long current { 0 };
        long peak { 0 };
    };
    Memory LauncherMemory()
    {
        std::ifstream status("/proc/" + std::to_string(launcher().pid()) + "/status");
        Memory memory;
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmRSS:"))
                memory.current = std::stol(line.substr(6));
            else if (line.starts_with("VmHWM:"))
                memory.peak = std::stol(line.substr(6));
        }
        return memory;
    }

    std::string Volume() const { return Termctl({ "wave", "get" }).out; }
    bool Answers() const { return Termctl({ "send", "--class", "LAUNCHER", "0", "0", "0" }).exit_code == 0; }

    // Taps the volume button, which mutes; how long until the audio device
    // has its new volume.
    std::chrono::milliseconds TapVolumeButton() const
    {
        std::string before = Volume();
        auto start = Clock::now();
        Tap(kVolumeButtonMiddle.x, kVolumeButtonMiddle.y);
        EXPECT_TRUE(WaitFor([&] { return Volume() != before; }, 30000));
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }
};

// A program posts the launcher 100,000 messages while the launcher waits
// on a hung navigation program: the launcher's queue takes what its quota
// allows and refuses the rest, its memory stays within a few MiB of what
// it was, nothing of its state changes, and once the wait is over a tap is
// answered within a second.
TEST_F(HostilePeers, AFloodOfPostsLeavesTheLaunchersMemoryStateAndTapsAsTheyWere)
{
    InstallProgram("ResidentFlash/programs", "VXRoad.exe", "SDL_ipc", "VXRoad", "--hang-on WM_USER+301");
    StartLauncher(1.0);
    RunProgram("\\ResidentFlash\\programs\\VXRoad.exe");
    ASSERT_TRUE(WaitFor([&] { return Termctl({ "find", "--title", "VXRoad" }).exit_code == 0; }));
    const std::string volume = Volume();
    const std::string state = m_device.ReadFile("ResidentFlash/Quilmet/Launcher/state.dat");
    const Memory before = LauncherMemory();

    // Sending the volume to the navigation program holds the launcher for
    // the time-out while the flood comes in.
    auto held_since = Clock::now();
    ASSERT_EQ(Termctl({ "post", "--class", "LAUNCHER", "WM_USER+1001", "107", "0" }).exit_code, 0);
    // Posts as the terminal's programs send them, each kind 25,000 times
    // as fast as the X server takes them: a message nobody knows, saving
    // the state, a volume to send elsewhere that asks for nothing and an
    // SD-card report that asks for nothing.
    for (const char* words : { "5024 7 7", "2026 3505 0", "2025 107 1", "49162 1 0" }) {
        std::istringstream split(words);
        std::string message, wparam, lparam;
        split >> message >> wparam >> lparam;
        TermctlResult flood = Termctl(
            { "raw", "--class", "LAUNCHER", "_W32_POST", message, wparam, lparam, "0", "0", "--count", "25000" });
        ASSERT_EQ(flood.exit_code, 0) << flood.err;
    }
    auto flood_took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - held_since);
    // A slow build can go on sending after the launcher's wait is over: the
    // queue has filled all the same, as the log tells, and the tap below
    // comes once the flood has all been sent.
    EXPECT_TRUE(WaitFor([&] { return m_device.DebugLog().find("the message queue is full") != std::string::npos; }));
    const Memory after = LauncherMemory();
    // A generous bound: 32 MiB, or half of what it had before, whichever is
    // more. The launcher's own queue holds 10,000 messages at most, but the
    // X library reads whatever the server has sent it into a queue of its
    // own before the display thread hands each on (some 200 bytes an
    // event), and how far the display thread falls behind depends on the
    // machine: peaks of 4 to 22 MiB more were seen. A sanitizer build also
    // keeps freed memory aside for a while.
    EXPECT_LT(after.peak - before.peak, std::max(32L * 1024, before.peak / 2))
        << "peak " << before.peak << " KiB before, " << after.peak << " after";

    std::this_thread::sleep_until(held_since + kSendTimeout + std::chrono::milliseconds(200));
    std::chrono::milliseconds tapped = TapVolumeButton();
    EXPECT_LT(tapped, Margin(1000));
    EXPECT_TRUE(Answers());
    // Muted by the tap, and nothing else changed: the state file is written
    // by the volume commands, not by the mute toggle.
    EXPECT_NE(Volume(), volume);
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/Quilmet/Launcher/state.dat"), state);
    RecordProperty("flood_ms", std::to_string(flood_took.count()));
    RecordProperty("tap_after_flood_ms", std::to_string(tapped.count()));
    RecordProperty("launcher_rss_kib_before", std::to_string(before.current));
    RecordProperty("launcher_rss_kib_after", std::to_string(after.current));
    RecordProperty("launcher_peak_kib_before", std::to_string(before.peak));
    RecordProperty("launcher_peak_kib_after", std::to_string(after.peak));
}

// The system ends the launcher while a flood has filled its queue and the
// launcher waits on a hung navigation program: the end is not lost to the
// full queue, and the launcher ends once it has waited its time-out.
TEST_F(HostilePeers, AnEndingSignalDuringAFloodStillEndsTheLauncher)
{
    InstallProgram("ResidentFlash/programs", "VXRoad.exe", "SDL_ipc", "VXRoad", "--hang-on WM_USER+301");
    StartLauncher(1.0);
    RunProgram("\\ResidentFlash\\programs\\VXRoad.exe");
    ASSERT_TRUE(WaitFor([&] { return Termctl({ "find", "--title", "VXRoad" }).exit_code == 0; }));
    // Sending the volume to the navigation program holds the launcher.
    ASSERT_EQ(Termctl({ "post", "--class", "LAUNCHER", "WM_USER+1001", "107", "0" }).exit_code, 0);
    TermctlResult flood
        = Termctl({ "raw", "--class", "LAUNCHER", "_W32_POST", "5024", "0", "0", "0", "0", "--count", "20000" });
    ASSERT_EQ(flood.exit_code, 0) << flood.err;
    ASSERT_TRUE(WaitFor([&] { return m_device.DebugLog().find("the message queue is full") != std::string::npos; }));
    EXPECT_EQ(StopLauncher(SIGTERM), 0);
}

// The call program stops answering the error text the launcher sends it.
// The launcher waits the time-out once; two further errors for the hung
// program give up at once, so the tap after them is answered when that
// one time-out is over, and the launcher goes on.
TEST_F(HostilePeers, AHungProgramHoldsTheLauncherNoLongerThanTheTimeOut)
{
    InstallProgram("ResidentFlash/Quilmet", "Quilmet.exe", "QuilmetWnd", "Quilmet", "--hang-on WM_COPYDATA");
    StartLauncher(1.0);
    RunProgram("\\ResidentFlash\\Quilmet\\Quilmet.exe");
    ASSERT_TRUE(WaitFor([&] { return Termctl({ "find", "--title", "Quilmet" }).exit_code == 0; }));

    auto start = Clock::now();
    for (int i = 0; i < 3; ++i)
        Tap(kSelfCheck.x, kSelfCheck.y);
    std::chrono::milliseconds tapped = TapVolumeButton();
    auto held = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_GE(held, kSendTimeout - std::chrono::milliseconds(500));
    EXPECT_LT(held, kSendTimeout + Margin(2000)) << "the tap waited " << tapped.count() << " ms";
    EXPECT_TRUE(Answers());
    EXPECT_TRUE(IsRunning("Quilmet.exe"));

    // Still hung once the time-out has passed again: one more wait, no more.
    std::this_thread::sleep_for(kSendTimeout);
    start = Clock::now();
    Tap(kSelfCheck.x, kSelfCheck.y);
    Tap(kSelfCheck.x, kSelfCheck.y);
    TapVolumeButton();
    held = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_LT(held, kSendTimeout + Margin(2000));
    RecordProperty("tap_after_hung_send_ms", std::to_string(tapped.count()));
}

// The call program ends while the launcher waits on it: the launcher goes
// on at once, long before the time-out.
TEST_F(HostilePeers, AProgramThatEndsWhileTheLauncherWaitsOnItReleasesItAtOnce)
{
    InstallProgram("ResidentFlash/Quilmet", "Quilmet.exe", "QuilmetWnd", "Quilmet", "--die-on WM_COPYDATA");
    StartLauncher(1.0);
    RunProgram("\\ResidentFlash\\Quilmet\\Quilmet.exe");
    ASSERT_TRUE(WaitFor([&] { return Termctl({ "find", "--title", "Quilmet" }).exit_code == 0; }));

    auto start = Clock::now();
    Tap(kSelfCheck.x, kSelfCheck.y);
    std::chrono::milliseconds tapped = TapVolumeButton();
    auto held = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_LT(held, Margin(2000)) << "the tap waited " << tapped.count() << " ms";
    EXPECT_FALSE(IsRunning("Quilmet.exe"));
    EXPECT_TRUE(Answers());
    RecordProperty("tap_after_peer_died_ms", std::to_string(tapped.count()));
}

struct Malformed {
    const char* what;
    std::vector<std::string> words;
    // What the launcher's debug output says of it, when it says anything.
    const char* logged;
};

// Client messages and copy-data records no program of the terminal would
// send: ignored, those the display refuses written to the debug output,
// and the launcher answers afterwards as before.
TEST_F(HostilePeers, MalformedMessagesAreIgnoredLoggedAndLeaveTheLauncherAnswering)
{
    StartLauncher();
    const std::string volume = Volume();
    const std::vector<std::string> to_launcher { "--class", "LAUNCHER" };
    const std::vector<Malformed> cases {
        { "a client message of format 8", { "raw", "_W32_POST", "1", "2", "3", "4", "5", "--format", "8" },
            "a client message of format 8" },
        { "a kind no program uses", { "raw", "_W32_NONSENSE", "1", "2", "3", "4", "5" },
            "a client message of an unknown kind" },
        { "a post by a name that is no atom", { "raw", "_W32_POST", "0x7FFFFFF0", "0", "0", "0", "0x80000000" },
            "a message by a name that is not a registered message" },
        { "a post by a name of another protocol", { "raw", "_W32_POST", "1", "0", "0", "0", "0x80000000" },
            "a message by a name that is not a registered message" },
        { "WM_COPYDATA posted", { "raw", "_W32_POST", "74", "0", "0x12345678", "0", "0" },
            "a message that carries a pointer" },
        { "a copy-data record that is not there",
            { "raw", "send", "74", "0", "property", "reply", "1", "--wait", "5000" },
            "a copy-data record that is missing or malformed" },
        { "a copy-data record longer than its bytes",
            { "raw", "send", "74", "0", "property", "reply", "2", "--wait", "5000", "--property",
                "0727000010000000aabb" },
            "a copy-data record that is missing or malformed" },
        { "a copy-data record of another type",
            { "raw", "send", "74", "0", "property", "reply", "3", "--wait", "5000", "--property", "0727000000000000",
                "--property-type", "STRING" },
            "a copy-data record that is missing or malformed" },
        { "a copy-data record of 16-bit units",
            { "raw", "send", "74", "0", "property", "reply", "4", "--wait", "5000", "--property",
                "0727000004000000aabbccdd", "--property-format", "16" },
            "a copy-data record that is missing or malformed" },
        { "a copy-data record of 32-bit units",
            { "raw", "send", "74", "0", "property", "reply", "5", "--wait", "5000", "--property",
                "0727000004000000aabbccdd", "--property-format", "32" },
            "a copy-data record that is missing or malformed" },
        { "a send whose answer has nowhere to go", { "raw", "send", "1024", "0", "0", "0x7FFFFFF0", "5" }, nullptr },
        { "a cancel of a send never made", { "raw", "_W32_CANCEL", "reply", "9", "1", "2", "0" }, nullptr },
        { "a modem report too short", { "copydata", "9991", "--hex", "0000c8c2" }, nullptr },
        { "a modem report of no numbers", { "copydata", "9991", "--hex", "0000c07f0000c07f" }, nullptr },
        { "a modem report of infinities", { "copydata", "9991", "--hex", "000080ff0000807f" }, nullptr },
        { "the popup's text as a pointer", { "post", "WM_USER+1004", "7", "0x12345678" }, nullptr },
        { "a repaint of a rectangle at an address", { "post", "WM_USER+1003", "8", "0x12345678" }, nullptr },
        { "unknown screen and command codes", { "post", "WM_USER+1004", "0xFFFFFFFF", "-1" }, nullptr },
        { "a volume out of range", { "send", "WM_USER+300", "401", "-1" }, nullptr },
        { "an unknown message sent", { "send", "0xBEEF", "0xFFFFFFFF", "0x7FFFFFFF" }, nullptr },
    };
    for (const Malformed& malformed : cases) {
        SCOPED_TRACE(malformed.what);
        std::vector<std::string> words { malformed.words[0] };
        words.insert(words.end(), to_launcher.begin(), to_launcher.end());
        words.insert(words.end(), malformed.words.begin() + 1, malformed.words.end());
        Termctl(words);
        ASSERT_TRUE(Answers());
        if (malformed.logged) {
            EXPECT_TRUE(WaitFor([&] { return m_device.DebugLog().find(malformed.logged) != std::string::npos; }, 2000));
        }
    }
    EXPECT_EQ(launcher().Wait(0), -1);
    EXPECT_EQ(Volume(), volume);
}

}

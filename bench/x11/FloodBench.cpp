// A flood of 100,000 posts from another program, on the sample terminal on
// a private Xvfb, while the launcher waits on a hung navigation program:
// the launcher's peak resident memory beside its idle figure taken before
// the flood, and the time a tap on the volume button takes once the wait
// is over, against the goals of at most 4 MiB more and under a second.
// Every run starts a fresh launcher on a fresh copy of the sample terminal.
// Usage: x11_flood_bench [runs]

#include "BenchTerminal.h"
#include "Figures.h"
#include "RawClient.h"
#include "XvfbServer.h"

#include "platform/window/NullDisplay.h"
#include "platform/window/WindowApi.h"
#include "platform/x11/X11Display.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoalMiB = 4;
constexpr double kGoalTapMs = 1000;
// How long the launcher waits on another program before it goes on.
constexpr auto kSendTimeout = std::chrono::milliseconds(5000);
constexpr long kEachKind = 25000;
// The volume button, which mutes.
constexpr int kVolumeX = 690;
constexpr int kVolumeY = 438;

struct Run {
    long idle_kb { 0 };
    // Once the flood is over, before the tap; and after the tap, which
    // draws and plays what the launcher had not needed before.
    long peak_kb { 0 };
    long after_tap_kb { 0 };
    double tap_ms { -1 };
};

bool MeasureOnce(Run& run)
{
    BenchTerminal terminal;
    terminal.SetUsageLock();
    terminal.InstallProgram("ResidentFlash/programs", "VXRoad.exe", "SDL_ipc", "VXRoad", "--hang-on WM_USER+301");
    if (!terminal.StartLauncher())
        return false;
    if (terminal.Termctl({ "run", "\\ResidentFlash\\programs\\VXRoad.exe" }).exit_code != 0)
        return false;
    if (!BenchTerminal::WaitFor([] { return FindWindowW(u"SDL_ipc", u"VXRoad") != nullptr; }, std::chrono::seconds(15)))
        return false;
    // Idle: started, its programs there, nothing asked of it for a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    run.idle_kb = terminal.PeakKb();
    const std::string volume = terminal.Termctl({ "wave", "get" }).out;

    // Sending the volume to the navigation program holds the launcher for
    // the time-out while the flood comes in: posts as the terminal's
    // programs send them, each kind as fast as the server takes them.
    auto held_since = Clock::now();
    HWND launcher = terminal.launcher_window();
    PostMessageW(launcher, WM_USER + 1001, 107, 0);
    RawClient flooder;
    for (const auto& values : { std::array<long, 5> { 5024, 7, 7, 0, 0 }, std::array<long, 5> { 2026, 3505, 0, 0, 0 },
             std::array<long, 5> { 2025, 107, 1, 0, 0 }, std::array<long, 5> { 49162, 1, 0, 0, 0 } }) {
        const long words[5] = { values[0], values[1], values[2], values[3], values[4] };
        flooder.Send(reinterpret_cast<std::uintptr_t>(launcher), "_W32_POST", words, kEachKind);
    }

    std::this_thread::sleep_until(held_since + kSendTimeout + std::chrono::milliseconds(200));
    run.peak_kb = terminal.PeakKb();
    auto tapped = Clock::now();
    terminal.Termctl({ "tap", std::to_string(kVolumeX), std::to_string(kVolumeY) });
    if (BenchTerminal::WaitFor(
            [&] {
                return terminal.Termctl({ "wave", "get" }).out != volume;
            },
            std::chrono::seconds(30)))
        run.tap_ms = Figures::Millis(Clock::now() - tapped);
    run.after_tap_kb = terminal.PeakKb();
    return true;
}

}

int main(int argc, char** argv)
{
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    testing_support::XvfbServer server;
    std::printf("load average at the start: %s\n", Figures::LoadAverage().c_str());
    if (!ce::X11Display::InstallIfAvailable()) {
        std::fprintf(stderr, "cannot open the display %s\n", server.display().c_str());
        return 2;
    }
    Figures figures;
    int within = 0;
    std::printf("Each run, 100,000 posts while the launcher waits on a hung program:\n");
    for (int i = 0; i < runs; ++i) {
        figures.BeginRun();
        Run run;
        if (!MeasureOnce(run)) {
            std::fprintf(stderr, "run %d: the terminal did not come up\n", i + 1);
            return 2;
        }
        double grown = static_cast<double>(run.peak_kb - run.idle_kb) / 1024;
        figures.Add("peak memory above idle", grown);
        figures.Add("tap after the flood", run.tap_ms);
        bool ok = grown <= kGoalMiB && run.tap_ms >= 0 && run.tap_ms < kGoalTapMs;
        within += ok ? 1 : 0;
        std::printf(
            "  run %d: peak %ld KiB against %ld KiB idle: %.2f MiB more (at most %.0f); tap answered in %.0f ms "
            "(under %.0f), peak %ld KiB after it (load %s)\n",
            i + 1, run.peak_kb, run.idle_kb, grown, kGoalMiB, run.tap_ms, kGoalTapMs, run.after_tap_kb,
            Figures::LoadAverage().c_str());
        std::fflush(stdout);
    }
    std::printf("%d runs:\n", runs);
    figures.Print("peak memory above idle", "MiB", "at most 4 MiB in every run");
    figures.Print("tap after the flood", "ms", "under 1000 ms");
    std::printf("within both goals: %d runs of %d\n", within, runs);
    std::printf("load average at the end: %s\n", Figures::LoadAverage().c_str());
    ce::Display::Install(std::make_unique<ce::NullDisplay>());
    return within == runs ? 0 : 1;
}

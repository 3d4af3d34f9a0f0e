// Notifications to three other programs through the launcher, on the
// sample terminal on a private Xvfb: a burst of volume broadcasts (2026
// with code 404) posted to the launcher, each of which it passes on to the
// navigation program, the DMB player and the settings program, counted as
// the three receive them. The reference, in the same run: the same
// notifications posted straight to the three by a bare Xlib client. Goal:
// at least 5,000 notifications a second through the launcher.
// Usage: x11_notify_bench [broadcasts per run] [--runs N]

#include "BenchTerminal.h"
#include "Figures.h"
#include "PeerProcess.h"
#include "RawClient.h"
#include "XvfbServer.h"

#include "platform/window/NullDisplay.h"
#include "platform/window/WindowApi.h"
#include "platform/x11/X11Display.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kLauncherAction = 2026;
constexpr long kBroadcastVolume = 404;
constexpr long kLauncherNotify = 1325;
constexpr long kNotifyVolume = 803;
constexpr double kGoal = 5000;
constexpr auto kPatience = std::chrono::seconds(60);

// Counts the volume notifications a program has logged, reading on from
// where it stopped.
class NotificationCount {
public:
    explicit NotificationCount(std::string path)
        : m_path(std::move(path))
    {
    }

    long Update()
    {
        std::ifstream log(m_path, std::ios::binary);
        log.seekg(static_cast<std::streamoff>(m_read));
        std::string chunk((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        // Whole lines only: a line still being written is read next time.
        std::size_t end = chunk.rfind('\n');
        if (end == std::string::npos)
            return m_count;
        chunk.resize(end + 1);
        m_read += chunk.size();
        const std::string wanted = "\"msg\":" + std::to_string(kLauncherNotify) + ",";
        for (std::size_t at = chunk.find(wanted); at != std::string::npos; at = chunk.find(wanted, at + 1))
            ++m_count;
        return m_count;
    }

private:
    std::string m_path;
    std::size_t m_read { 0 };
    long m_count { 0 };
};

struct Programs {
    std::vector<std::unique_ptr<testing_support::PeerProcess>> peers;
    std::vector<NotificationCount> counts;

    long Received()
    {
        long total = 0;
        for (NotificationCount& count : counts)
            total += count.Update();
        return total;
    }
};

// Notifications a second, from the first post until `expected` more have
// come; what came, when not all did.
double Drain(Programs& programs, long expected, const std::function<void()>& post, long& arrived)
{
    long before = programs.Received();
    auto start = Clock::now();
    post();
    BenchTerminal::WaitFor([&] { return programs.Received() - before >= expected; }, kPatience);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    arrived = programs.Received() - before;
    return static_cast<double>(arrived) / seconds;
}

}

int main(int argc, char** argv)
{
    long broadcasts = 3000;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            broadcasts = std::max(1L, std::atol(argv[i]));
    }
    testing_support::XvfbServer server;
    std::printf("load average at the start: %s\n", Figures::LoadAverage().c_str());
    if (!ce::X11Display::InstallIfAvailable()) {
        std::fprintf(stderr, "cannot open the display %s\n", server.display().c_str());
        return 2;
    }
    int status = 0;
    {
        BenchTerminal terminal;
        terminal.SetUsageLock();
        Programs programs;
        for (const auto& [window_class, title] : std::vector<std::pair<std::string, std::string>> {
                 { "SDL_ipc", "VXRoad" }, { "DMBPLAYER", "DMBPLAYER" }, { "SETUP", "SETUP" } }) {
            programs.peers.push_back(std::make_unique<testing_support::PeerProcess>(
                window_class, title, std::vector<std::string> { "--hidden" }));
            if (!programs.peers.back()->hwnd()) {
                std::fprintf(stderr, "%s did not start\n", title.c_str());
                return 2;
            }
            programs.counts.emplace_back(programs.peers.back()->log_path());
        }
        if (!terminal.StartLauncher()) {
            std::fprintf(stderr, "the launcher did not start\n");
            return 2;
        }
        auto launcher = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(terminal.launcher_window()));
        RawClient client;
        const long expected = broadcasts * 3;
        // What the launcher tells the programs as it starts is over first.
        for (long last = -1; last != programs.Received();) {
            last = programs.Received();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }

        Figures figures;
        std::printf("Each run, %ld notifications through the launcher against the same posted straight to the three "
                    "programs:\n",
            expected);
        for (int run = 0; run < runs; ++run) {
            figures.BeginRun();
            long straight = 0;
            double reference = Drain(
                programs, expected,
                [&] {
                    const long values[5] = { kLauncherNotify, kNotifyVolume, 7, 0, 0 };
                    for (const auto& peer : programs.peers)
                        client.Send(reinterpret_cast<std::uintptr_t>(peer->hwnd()), "_W32_POST", values, broadcasts);
                },
                straight);
            long through = 0;
            double rate = Drain(
                programs, expected,
                [&] {
                    const long values[5] = { kLauncherAction, kBroadcastVolume, 0, 0, 0 };
                    client.Send(launcher, "_W32_POST", values, broadcasts);
                },
                through);
            figures.Add("notifications a second through the launcher", rate);
            figures.Add("notifications a second posted straight", reference);
            std::printf("  run %d: %.0f a second (%ld came) against %.0f a second straight (%ld came): %.2f times "
                        "(load %s)\n",
                run + 1, rate, through, reference, straight, rate / reference, Figures::LoadAverage().c_str());
            std::fflush(stdout);
            if (through < expected)
                status = 1;
        }
        std::printf("%d runs of %ld volume broadcasts to the launcher:\n", runs, broadcasts);
        figures.Print("notifications a second posted straight", "/s");
        figures.Print("notifications a second through the launcher", "/s", "at least 5000/s");
        std::printf("load average at the end: %s\n", Figures::LoadAverage().c_str());
        if (figures.Median("notifications a second through the launcher") < kGoal)
            std::printf("below the goal\n");
    }
    ce::Display::Install(std::make_unique<ce::NullDisplay>());
    return status;
}

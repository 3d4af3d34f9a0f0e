// What a user of the sample terminal feels, measured from outside the
// launcher on a private Xvfb, each figure beside a reference taken in the
// same run:
//   - start to the first paint of the home screen, against a bare X client
//     that maps one window (the navigation data copy is timed apart, from
//     the launcher's own log);
//   - a volume key to the volume bar on the screen, as the key driver hands
//     it over and from termctl key, against starting termctl for nothing;
//   - a tap on an item to its program's window in front, when the tap
//     starts the program and when it brings it forward, against starting
//     the same program with termctl run;
//   - the launcher's peak resident memory;
//   - on a desktop, the launcher in the terminal's window (a nested X
//     server) against the same start straight on an X server, and a volume
//     key from the control panel's button against termctl key, both seen on
//     the desktop (EmulatorBench).
// Every run starts a fresh launcher on a fresh copy of the sample terminal.
// Usage: terminal_bench [runs]

#include "ChildProcess.h"
#include "EmulatorBench.h"
#include "Figures.h"
#include "ScreenProbe.h"
#include "XvfbServer.h"

#include "platform/core/DeviceRoot.h"
#include "platform/devices/GpioEventQueue.h"
#include "platform/devices/TerminalIoctl.h"
#include "platform/picture/Image.h"
#include "support/TempDevice.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = ScreenProbe::Clock;
using std::chrono::milliseconds;
using testing_support::ChildProcess;
constexpr auto Millis = Figures::Millis;
constexpr auto PictureColour = Figures::PictureColour;

constexpr std::uint32_t kBareColour = 0x3C5A78;
// Where the figures are read: a corner of the background that nothing
// covers, the first segment of the volume bar, the badge in the bar of a
// full-screen program (the top bar of the home screen there), and the
// text-message item.
constexpr int kBackgroundX = 790, kBackgroundY = 470;
constexpr int kSegmentX = 234 + 10 + 11, kSegmentY = 420 + 25;
constexpr int kBadgeX = 46, kBadgeY = 50;
constexpr int kMessagesX = 125, kMessagesY = 332;
constexpr milliseconds kPatience { 10000 };

// Runs a program to its end; false when it failed.
bool Run(const std::vector<std::string>& words)
{
    ChildProcess child(words, "/dev/null");
    return child.Wait(15000) == 0;
}

std::vector<std::string> Termctl(const std::string& root, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), { TERMCTL_PATH, "--root", root });
    return arguments;
}

std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Peak resident memory of a process in kilobytes (VmHWM), or 0.
long PeakResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

// One run: a fresh terminal, the launcher on it, the figures taken in the
// order a user meets them, then everything ended again.
void MeasureOnce(const ScreenProbe& probe, const std::string& self, Figures& figures)
{
    // The reference for the start: a bare X client mapping one window.
    {
        Clock::time_point start = Clock::now(), seen;
        ChildProcess bare({ self, "--bare-client" }, "/dev/null");
        if (probe.WaitForPixel(kBackgroundX, kBackgroundY, kBareColour, kPatience, seen))
            figures.Add("bare X client: start to window", Millis(seen - start));
    }

    testing_support::TempDevice device;
    std::filesystem::copy(SAMPLE_DEVICE_DIR, device.root(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    const std::string root = device.root().string();
    const std::u16string images = u"\\ResidentFlash\\Quilmet\\Launcher\\res\\Img\\";
    const std::uint32_t background = PictureColour((images + u"launcher_bg.bmp").c_str(), kBackgroundX, kBackgroundY);
    const std::uint32_t home_bar = PictureColour((images + u"launcher_bg.bmp").c_str(), kBadgeX, kBadgeY);
    const std::uint32_t messages = PictureColour(u"\\ResidentFlash\\programs\\res\\TextInbox.bmp", kBadgeX, kBadgeY);
    const std::uint32_t segment = PictureColour((images + u"vol_gage_11.bmp").c_str(), 11, 21);

    Clock::time_point start = Clock::now(), seen;
    ChildProcess launcher({ LAUNCHER_PATH, "--root", root }, "/dev/null");
    if (probe.WaitForPixel(kBackgroundX, kBackgroundY, background, kPatience, seen))
        figures.Add("launcher: start to first paint", Millis(seen - start));
    std::string log = Slurp(device.root() / ".device/debug.log");
    if (std::size_t at = log.find("XCopy Time["); at != std::string::npos)
        figures.Add("launcher: navigation data copy (its log)", std::atof(log.c_str() + at + 11));

    // The volume bar is top-most: whatever is in front, it shows.
    start = Clock::now();
    Run(Termctl(root, { "backlight", "get" }));
    figures.Add("termctl started for nothing", Millis(Clock::now() - start));
    // The key as the driver hands it over, without a program started for
    // it; then, once the bar went again, the key from termctl.
    ce::DeviceRoot::Set(root);
    start = Clock::now();
    ce::GpioEventQueue::Post({ PIO_EVENT_VOLUME_UP, 0 });
    ce::GpioEventQueue::Post({ PIO_EVENT_VOLUME_UP, 1 });
    if (probe.WaitForPixel(kSegmentX, kSegmentY, segment, kPatience, seen))
        figures.Add("volume key (driver event) to the volume bar", Millis(seen - start));
    probe.WaitForOtherPixel(kSegmentX, kSegmentY, segment, kPatience);
    start = Clock::now();
    Run(Termctl(root, { "key", "volup" }));
    if (probe.WaitForPixel(kSegmentX, kSegmentY, segment, kPatience, seen))
        figures.Add("volume key (termctl key) to the volume bar", Millis(seen - start));

    start = Clock::now();
    Run(Termctl(root, { "tap", std::to_string(kMessagesX), std::to_string(kMessagesY) }));
    if (probe.WaitForPixel(kBadgeX, kBadgeY, messages, kPatience, seen))
        figures.Add("tap to the program's window: started", Millis(seen - start));
    Run(Termctl(root, { "key", "launcher" }));
    if (probe.WaitForPixel(kBadgeX, kBadgeY, home_bar, kPatience, seen)) {
        start = Clock::now();
        Run(Termctl(root, { "tap", std::to_string(kMessagesX), std::to_string(kMessagesY) }));
        if (probe.WaitForPixel(kBadgeX, kBadgeY, messages, kPatience, seen))
            figures.Add("tap to the program's window: brought forward", Millis(seen - start));
    }
    // The reference: the same program ended and started again by termctl.
    Run(Termctl(root, { "key", "launcher" }));
    Run(Termctl(root, { "post", "--class", "TextInbox", "WM_CLOSE", "0", "0" }));
    std::this_thread::sleep_for(milliseconds(100));
    if (probe.WaitForPixel(kBadgeX, kBadgeY, home_bar, kPatience, seen)) {
        start = Clock::now();
        Run(Termctl(root, { "run", "\\ResidentFlash\\programs\\TextInbox.exe" }));
        if (probe.WaitForPixel(kBadgeX, kBadgeY, messages, kPatience, seen))
            figures.Add("termctl run: start to the program's window", Millis(seen - start));
    }

    figures.Add("launcher: peak resident memory", PeakResidentKb(launcher.pid()) / 1024.0);
    kill(launcher.pid(), SIGTERM);
    launcher.Wait(10000);
    // Every program of the terminal still running, by its id.
    ChildProcess ps(Termctl(root, { "ps" }), (device.root() / ".device/ps.txt").string());
    ps.Wait(10000);
    std::istringstream listed(Slurp(device.root() / ".device/ps.txt"));
    for (std::string line; std::getline(listed, line);) {
        long id = std::strtol(line.c_str(), nullptr, 10);
        if (id > 0)
            kill(static_cast<pid_t>(id), SIGTERM);
    }
    // Let the windows go before the next run looks at the screen.
    std::this_thread::sleep_for(milliseconds(300));
}

}

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--bare-client")
        return ScreenProbe::RunBareClient(kBareColour);
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::string self = std::filesystem::canonical("/proc/self/exe").string();

    // The desktop of the emulator's runs, made first: DISPLAY is the
    // terminal's own screen for the direct runs.
    testing_support::XvfbServer desktop("1460x520");
    EmulatorBench emulator(desktop.display());
    testing_support::XvfbServer server;
    // The terminal's programs are scripts that find termctl on the search
    // path.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (std::string(TERMCTL_DIR) + ":" + path).c_str(), 1);
    ScreenProbe probe;

    Figures figures;
    std::printf("Load average at the start: %s\n", Figures::LoadAverage().c_str());
    std::printf("Each run, each figure beside its reference:\n");
    for (int run = 0; run < runs; ++run) {
        figures.BeginRun();
        MeasureOnce(probe, self, figures);
        emulator.MeasureOnce(figures);
        std::optional<double> emulated = figures.InRun("emulator: launcher start to first paint");
        std::optional<double> direct = figures.InRun("launcher: start to first paint");
        std::printf("  run %d\n    first paint against the bare X client: %s\n"
                    "    tap (program started) against termctl run: %s\n"
                    "    volume key (termctl key) against termctl started for nothing: %s\n",
            run + 1, figures.Against("launcher: start to first paint", "bare X client: start to window").c_str(),
            figures.Against("tap to the program's window: started", "termctl run: start to the program's window")
                .c_str(),
            figures.Against("volume key (termctl key) to the volume bar", "termctl started for nothing").c_str());
        std::printf("    first paint in the emulator against straight on the X server: %s\n"
                    "    volume key from the panel against termctl key, in the emulator: %s\n",
            emulated && direct ? EmulatorBench::Beside(*emulated, *direct).c_str() : "no sample",
            figures
                .Against("emulator: volume key (panel button) to the bar",
                    "emulator: volume key (termctl key) to the bar")
                .c_str());
        std::fflush(stdout);
    }

    std::printf("The sample terminal on a private Xvfb, %d runs:\n", runs);
    figures.Print("bare X client: start to window", "ms");
    figures.Print("launcher: start to first paint", "ms", "at most 3 times the bare client");
    figures.Print("launcher: navigation data copy (its log)", "ms");
    figures.Print("termctl started for nothing", "ms");
    figures.Print("volume key (driver event) to the volume bar", "ms", "at most 30 ms");
    figures.Print("volume key (termctl key) to the volume bar", "ms", "at most 30 ms");
    figures.Print("termctl run: start to the program's window", "ms");
    figures.Print("tap to the program's window: started", "ms", "at most 1.1 times termctl run");
    figures.Print("tap to the program's window: brought forward", "ms");
    figures.Print("launcher: peak resident memory", "MB", "at most 12 MB");
    figures.Print("emulator: launcher start to first paint", "ms", "at most 100 ms more than straight");
    figures.Print("emulator: volume key (panel button) to the bar", "ms", "no slower than termctl key");
    figures.Print("emulator: volume key (termctl key) to the bar", "ms");
    std::printf("Load average at the end: %s\n", Figures::LoadAverage().c_str());
    return 0;
}

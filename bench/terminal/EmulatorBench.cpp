#include "EmulatorBench.h"

#include "ChildProcess.h"
#include "DesktopHands.h"
#include "PanelLayout.h"
#include "ScreenProbe.h"
#include "XephyrServer.h"

#include "platform/core/DeviceRoot.h"
#include "support/TempDevice.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using Clock = ScreenProbe::Clock;
using std::chrono::milliseconds;
using testing_support::ChildProcess;

constexpr milliseconds kPatience { 10000 };
// As terminal_bench reads them on the terminal's own screen: a corner of
// the background that nothing covers and the first segment of the volume
// bar. The nested server's window is at the desktop's top left.
constexpr int kBackgroundX = 790, kBackgroundY = 470;
constexpr int kSegmentX = 234 + 10 + 11, kSegmentY = 420 + 25;
constexpr int kPanelX = 808;
// The panel's background, once it has painted.
constexpr std::uint32_t kPanelBackground = 0x23272E;

// Starts a program with DISPLAY set for it alone.
std::unique_ptr<ChildProcess> StartOn(const std::string& display, const std::vector<std::string>& argv)
{
    std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", display.c_str(), 1);
    auto child = std::make_unique<ChildProcess>(argv, "/dev/null");
    setenv("DISPLAY", saved.c_str(), 1);
    return child;
}

bool Run(const std::vector<std::string>& words)
{
    ChildProcess child(words, "/dev/null");
    return child.Wait(15000) == 0;
}

// Until the volume bar has gone for good: it repaints while it shows (the
// level it shows changes), so a pixel of it may change for a moment before.
void WaitForBarGone(const ScreenProbe& desktop, std::uint32_t segment)
{
    for (int look = 0; look < 50; ++look) {
        desktop.WaitForOtherPixel(kSegmentX, kSegmentY, segment, kPatience);
        std::this_thread::sleep_for(milliseconds(200));
        if (desktop.Pixel(kSegmentX, kSegmentY) != segment)
            return;
    }
}

std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}

EmulatorBench::EmulatorBench(const std::string& desktop)
    : m_desktop(desktop)
{
}

std::string EmulatorBench::Beside(double value, double reference)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.1f ms against %.1f ms: %+.1f ms", value, reference, value - reference);
    return text;
}

void EmulatorBench::MeasureOnce(Figures& figures) const
{
    ScreenProbe desktop(m_desktop);
    testing_support::DesktopHands hands(m_desktop);
    testing_support::XephyrServer emulator(m_desktop);

    testing_support::TempDevice device;
    std::filesystem::copy(SAMPLE_DEVICE_DIR, device.root(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    const std::string root = device.root().string();
    const std::u16string images = u"\\ResidentFlash\\Quilmet\\Launcher\\res\\Img\\";
    const std::uint32_t background = Figures::PictureColour((images + u"launcher_bg.bmp").c_str(), kBackgroundX, kBackgroundY);
    const std::uint32_t segment = Figures::PictureColour((images + u"vol_gage_11.bmp").c_str(), 11, 21);

    Clock::time_point start = Clock::now(), seen;
    auto launcher = StartOn(emulator.display(), { LAUNCHER_PATH, "--root", root });
    if (desktop.WaitForPixel(kBackgroundX, kBackgroundY, background, kPatience, seen))
        figures.Add("emulator: launcher start to first paint", Figures::Millis(seen - start));

    auto panel = StartOn(m_desktop,
        { TERMPANEL_PATH, "--root", root, "--terminal", emulator.display(), "--at", std::to_string(kPanelX) + ",0" });
    desktop.WaitForPixel(kPanelX + 2, 2, kPanelBackground, kPatience, seen);
    // The launcher is up and waits for messages once a send is answered.
    Run({ TERMCTL_PATH, "--root", root, "send", "--class", "LAUNCHER", "0", "0", "0", "--timeout", "10000" });
    // The bar's pictures are read when it first shows: it shows once before
    // either key is timed, so that both find it as the other did.
    Run({ TERMCTL_PATH, "--root", root, "key", "volup" });
    desktop.WaitForPixel(kSegmentX, kSegmentY, segment, kPatience, seen);
    WaitForBarGone(desktop, segment);

    const RECT& button = panel::PanelLayout::Of(panel::ControlId::VolumeUp).rect;
    int x = kPanelX + (button.left + button.right) / 2;
    int y = (button.top + button.bottom) / 2;
    start = Clock::now();
    hands.Press(x, y);
    hands.Release(x, y);
    if (desktop.WaitForPixel(kSegmentX, kSegmentY, segment, kPatience, seen))
        figures.Add("emulator: volume key (panel button) to the bar", Figures::Millis(seen - start));
    WaitForBarGone(desktop, segment);
    start = Clock::now();
    Run({ TERMCTL_PATH, "--root", root, "key", "volup" });
    if (desktop.WaitForPixel(kSegmentX, kSegmentY, segment, kPatience, seen))
        figures.Add("emulator: volume key (termctl key) to the bar", Figures::Millis(seen - start));

    kill(panel->pid(), SIGTERM);
    panel->Wait(10000);
    kill(launcher->pid(), SIGTERM);
    launcher->Wait(10000);
    ChildProcess ps({ TERMCTL_PATH, "--root", root, "ps" }, (device.root() / ".device/ps.txt").string());
    ps.Wait(10000);
    std::istringstream listed(Slurp(device.root() / ".device/ps.txt"));
    for (std::string line; std::getline(listed, line);) {
        long id = std::strtol(line.c_str(), nullptr, 10);
        if (id > 0)
            kill(static_cast<pid_t>(id), SIGTERM);
    }
}

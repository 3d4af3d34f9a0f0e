// The launcher on the sample terminal with a unit's device profile, against
// the same terminal without one, measured from outside on a private Xvfb
// in alternating runs:
//   - start to the first paint of the home screen, with and without the
//     profile (its keys on an input device, its backlight in a folder laid
//     out as the kernel's backlight class);
//   - a volume key to the volume bar on the screen, pressed on the profile's
//     input device, against the same key handed over as the simulated
//     driver's event in the same launcher.
// Usage: unit_bench [runs]

#include "ChildProcess.h"
#include "Figures.h"
#include "ScreenProbe.h"
#include "XvfbServer.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/UniqueFd.h"
#include "platform/devices/GpioEventQueue.h"
#include "platform/devices/TerminalIoctl.h"
#include "platform/picture/Image.h"
#include "support/TempDevice.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/input.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = ScreenProbe::Clock;
using std::chrono::milliseconds;
using testing_support::ChildProcess;
constexpr auto Millis = Figures::Millis;
constexpr auto PictureColour = Figures::PictureColour;

// A corner of the background nothing covers, and the first segment of the
// volume bar.
constexpr int kBackgroundX = 790, kBackgroundY = 470;
constexpr int kSegmentX = 234 + 10 + 11, kSegmentY = 420 + 25;
constexpr milliseconds kPatience { 10000 };
constexpr std::uint32_t kBareColour = 0x3C5A78;

void Press(const std::string& fifo, unsigned short code, int value)
{
    input_event events[2] {};
    events[0] = { {}, EV_KEY, code, value };
    events[1] = { {}, EV_SYN, SYN_REPORT, 0 };
    ce::UniqueFd out(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!out || ::write(out.get(), events, sizeof events) != static_cast<ssize_t>(sizeof events))
        std::fprintf(stderr, "the launcher does not read its input device\n");
}

// One launcher on a fresh copy of the sample terminal, with or without the
// profile.
void MeasureOnce(const ScreenProbe& probe, const std::string& self, bool with_profile, Figures& figures)
{
    // The corner shows another colour first, so that the last launcher's
    // picture is not taken for this one's.
    {
        ChildProcess bare({ self, "--bare-client" }, "/dev/null");
        Clock::time_point seen;
        probe.WaitForPixel(kBackgroundX, kBackgroundY, kBareColour, kPatience, seen);
    }

    testing_support::TempDevice device;
    std::filesystem::copy(SAMPLE_DEVICE_DIR, device.root(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    testing_support::TempFolder unit("unit");
    const std::string keys = unit.Host("keys").string();
    ::mkfifo(keys.c_str(), 0600);
    unit.WriteFile("lcd/max_brightness", "255\n");
    unit.WriteFile("lcd/brightness", "0\n");
    unit.WriteFile("lcd/bl_power", "0\n");
    unit.WriteFile("unit.ini",
        "[backlight]\nsysfs = " + unit.Host("lcd").string() + "\n[keys]\ndevice = " + keys
            + "\nvolume_up = KEY_VOLUMEUP\nvolume_down = KEY_VOLUMEDOWN\nlauncher = KEY_HOMEPAGE\n");

    const std::string root = device.root().string();
    const std::u16string images = u"\\ResidentFlash\\Quilmet\\Launcher\\res\\Img\\";
    const std::uint32_t background = PictureColour((images + u"launcher_bg.bmp").c_str(), kBackgroundX, kBackgroundY);
    const std::uint32_t segment = PictureColour((images + u"vol_gage_11.bmp").c_str(), 11, 21);

    std::vector<std::string> argv { LAUNCHER_PATH, "--root", root };
    if (with_profile)
        argv.insert(argv.end(), { "--profile", unit.Host("unit.ini").string() });
    Clock::time_point start = Clock::now(), seen;
    ChildProcess launcher(argv, "/dev/null");
    if (probe.WaitForPixel(kBackgroundX, kBackgroundY, background, kPatience, seen))
        figures.Add(with_profile ? "start to first paint, with the profile" : "start to first paint, without",
            Millis(seen - start));

    if (with_profile) {
        // The same key twice: as the simulated driver hands it over, then
        // pressed on the input device, each once the bar went again.
        ce::DeviceRoot::Set(root);
        std::this_thread::sleep_for(milliseconds(300));
        start = Clock::now();
        ce::GpioEventQueue::Post({ PIO_EVENT_VOLUME_UP, 0 });
        ce::GpioEventQueue::Post({ PIO_EVENT_VOLUME_UP, 1 });
        if (probe.WaitForPixel(kSegmentX, kSegmentY, segment, kPatience, seen))
            figures.Add("volume key (driver event) to the volume bar", Millis(seen - start));
        probe.WaitForOtherPixel(kSegmentX, kSegmentY, segment, kPatience);
        start = Clock::now();
        Press(keys, KEY_VOLUMEUP, 1);
        Press(keys, KEY_VOLUMEUP, 0);
        if (probe.WaitForPixel(kSegmentX, kSegmentY, segment, kPatience, seen))
            figures.Add("volume key (input device) to the volume bar", Millis(seen - start));
        probe.WaitForOtherPixel(kSegmentX, kSegmentY, segment, kPatience);
    }
    kill(launcher.pid(), SIGTERM);
    launcher.Wait(10000);
    std::this_thread::sleep_for(milliseconds(200));
}

}

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--bare-client")
        return ScreenProbe::RunBareClient(kBareColour);
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::string self = std::filesystem::canonical("/proc/self/exe").string();
    testing_support::XvfbServer server;
    ScreenProbe probe;
    Figures figures;
    for (int run = 0; run < runs; ++run) {
        std::fprintf(stderr, "\rrun %d of %d", run + 1, runs);
        // Alternating, so that a busy moment of the machine weighs on both.
        MeasureOnce(probe, self, run % 2 == 1, figures);
        MeasureOnce(probe, self, run % 2 == 0, figures);
    }
    std::fprintf(stderr, "\n");
    std::printf("The sample terminal on a private Xvfb, %d runs with and without a unit's profile:\n", runs);
    figures.Print("start to first paint, without", "ms");
    figures.Print("start to first paint, with the profile", "ms");
    std::printf("  %-52s %+7.1f ms (goal: under 2 ms)\n", "the profile's cost at start (medians)",
        figures.Median("start to first paint, with the profile") - figures.Median("start to first paint, without"));
    figures.Print("volume key (driver event) to the volume bar", "ms");
    figures.Print("volume key (input device) to the volume bar", "ms");
    std::printf("  %-52s %+7.1f ms (goal: no slower)\n", "input device against driver event (medians)",
        figures.Median("volume key (input device) to the volume bar")
            - figures.Median("volume key (driver event) to the volume bar"));
    return 0;
}

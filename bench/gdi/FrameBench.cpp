// The home screen's 800x480 frame as the launcher paints it: the real
// LauncherScreen with twelve 150x120 item buttons composes its frame in a
// memory bitmap (background, logo, antenna, items, volume button, antenna
// again, the volume number through a freshly made font) and copies it to
// the window's surface in one BitBlt. Measured against a plain copy of an
// 800x480 32-bit frame in the same run (goal: a frame costs at most 3
// copies, and one with opaque buttons at most 2), with opaque item
// pictures, with pictures like the terminal's own (opaque, with rounded
// corners left out and their edges blended), with every pixel of them
// blended, and with the sample terminal's own home screen (its
// launcher.dat and every picture of it; goal: at most 2.5 copies).
// Usage: gdi_bench [frames]

#include "base/MessageCatalogue.h"
#include "platform/core/DeviceRoot.h"
#include "platform/devices/MainModule.h"
#include "platform/devices/TerminalDevices.h"
#include "platform/gdi/GdiApi.h"
#include "platform/window/WindowApi.h"
#include "settings/DeviceSettings.h"
#include "ui/ScreenManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using launcher::settings::DeviceSettings;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using launcher::ui::ScreenManager;

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr int kItems = 12;

enum class Alpha { None, Edges, Everywhere };

// Coverage of a pixel of a `width` x `height` button with corners of
// radius 16 rounded off, blended over one pixel at the edge.
std::uint8_t RoundedCoverage(int x, int y, int width, int height)
{
    constexpr double kRadius = 16;
    double cx = std::clamp(x + 0.5, kRadius, width - kRadius);
    double cy = std::clamp(y + 0.5, kRadius, height - kRadius);
    double outside = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - (kRadius - 0.5);
    return static_cast<std::uint8_t>(std::clamp(1.0 - outside, 0.0, 1.0) * 255);
}

// A 24-bit or 32-bit (with alpha) bitmap file with a gradient, like the
// launcher's pictures.
void WriteBmp(const fs::path& path, int width, int height, Alpha coverage = Alpha::None)
{
    const bool alpha = coverage != Alpha::None;
    int bytes_per_pixel = alpha ? 4 : 3;
    int stride = (width * bytes_per_pixel + 3) & ~3;
    std::uint32_t header_size = alpha ? 56 : 40;
    std::uint32_t offset = 14 + header_size;
    std::uint32_t size = offset + static_cast<std::uint32_t>(stride) * height;
    std::vector<std::uint8_t> file(size, 0);
    auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&file[at], &v, 2); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, size);
    put32(10, offset);
    put32(14, header_size);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, static_cast<std::uint16_t>(bytes_per_pixel * 8));
    if (alpha) {
        put32(30, 3);
        put32(54, 0x00FF0000);
        put32(58, 0x0000FF00);
        put32(62, 0x000000FF);
        put32(66, 0xFF000000);
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = &file[offset + static_cast<std::size_t>(y) * stride];
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = row + static_cast<std::size_t>(x) * bytes_per_pixel;
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = 128;
            if (coverage == Alpha::Edges)
                p[3] = RoundedCoverage(x, height - 1 - y, width, height);
            else if (coverage == Alpha::Everywhere)
                p[3] = static_cast<std::uint8_t>((x + y) % 4 == 0 ? 0 : 255 - (x % 128));
        }
    }
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), size);
}

// launcher.dat with twelve items in three rows of four, each showing
// \ResidentFlash\items\PICTURE.
std::string LauncherDat(const std::string& picture_name)
{
    std::string dat;
    const std::string picture = "\\ResidentFlash\\items\\" + picture_name;
    for (int i = 0; i < kItems; ++i) {
        dat += "[" + std::to_string(i) + "]\r\n";
        dat += "x=" + std::to_string(40 + (i % 4) * 185) + "\r\ny=" + std::to_string(110 + (i / 4) * 125) + "\r\n";
        dat += "w=150\r\nh=120\r\nenable=1\r\n";
        dat += "respath1=" + picture + "\r\nrespath2=" + picture + "\r\nrespath3=" + picture + "\r\n";
    }
    return dat;
}

// Opens the home screen on the item table of launcher.dat: one with every
// item showing `picture_name`, or with none given the one in place.
void OpenHome(const fs::path& root, HWND window, const std::string& picture_name)
{
    ScreenManager::Instance()->HandleMessage(
        launcher::WM_SCREEN_STATE, launcher::SCREEN_CLOSE, launcher::SCREEN_ID_HOME);
    DeviceSettings::Release();
    if (!picture_name.empty())
        std::ofstream(root / "ResidentFlash/Quilmet/Launcher/launcher.dat", std::ios::binary)
            << LauncherDat(picture_name);
    if (!DeviceSettings::Instance().LoadConfiguration(window, nullptr))
        std::fprintf(stderr, "cannot load the configuration\n");
    DeviceSettings::Instance().SetVolume(7);
    ScreenManager::Instance()->HandleMessage(
        launcher::WM_SCREEN_STATE, launcher::SCREEN_OPEN, launcher::SCREEN_ID_HOME);
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double Microseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Medians of a plain copy and of a frame, timed in turns so that both see
// the same machine (other builds share it).
template <typename Copy, typename Frame>
std::pair<double, double> CopyAndFrame(int runs, Copy copy, Frame frame)
{
    std::vector<double> copies;
    std::vector<double> frames;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        copy();
        copies.push_back(Microseconds(start));
        start = Clock::now();
        frame();
        frames.push_back(Microseconds(start));
    }
    return { Median(copies), Median(frames) };
}

}

int main(int argc, char** argv)
{
    int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 200;
    fs::path root = fs::temp_directory_path() / ("gdi_bench_" + std::to_string(getpid()));
    fs::path images = root / "ResidentFlash/Quilmet/Launcher/res/Img";
    WriteBmp(images / "launcher_bg.bmp", kWidth, kHeight);
    WriteBmp(images / "trelin_logo.bmp", 250, 100);
    for (int level = 0; level < 7; ++level)
        WriteBmp(images / ("antenna_lv" + std::to_string(level) + ".bmp"), 65, 30);
    WriteBmp(images / "launcher_vol.bmp", 114, 49);
    WriteBmp(images / "launcher_vol_mute.bmp", 114, 49);
    WriteBmp(root / "ResidentFlash/items/button.bmp", 150, 120);
    WriteBmp(root / "ResidentFlash/items/button_edges.bmp", 150, 120, Alpha::Edges);
    WriteBmp(root / "ResidentFlash/items/button_blended.bmp", 150, 120, Alpha::Everywhere);
    std::ofstream(root / "ResidentFlash/Quilmet/Launcher/config.ini", std::ios::binary)
        << "[path]\r\nnandflash=\\ResidentFlash\r\n";
    ce::DeviceRoot::Set(root.string());
    ce::TerminalDevices::Install();

    WNDCLASSW description {};
    description.lpfnWndProc = &DefWindowProcW;
    description.lpszClassName = u"LAUNCHER";
    RegisterClassW(&description);
    HWND window = CreateWindowExW(
        0, u"LAUNCHER", u"Launcher", WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    ScreenManager::Instance()->SetMainWindow(window);
    HDC target = GetDC(window);
    auto paint = [&] { ScreenManager::Instance()->Paint(target); };

    std::vector<std::uint32_t> source(static_cast<std::size_t>(kWidth) * kHeight, 0x00336699);
    std::vector<std::uint32_t> destination(source.size(), 0);
    auto copy = [&] {
        std::memcpy(destination.data(), source.data(), source.size() * sizeof(std::uint32_t));
        asm volatile("" : : "r"(destination.data()) : "memory");
    };
    // The first paint warms the caches, the font lookup and the glyph.
    OpenHome(root, window, "button.bmp");
    paint();
    auto [copy_time, frame] = CopyAndFrame(frames, copy, paint);
    OpenHome(root, window, "button_edges.bmp");
    paint();
    auto [copy_time_edges, frame_edges] = CopyAndFrame(frames, copy, paint);
    OpenHome(root, window, "button_blended.bmp");
    paint();
    auto [copy_time_blended, frame_blended] = CopyAndFrame(frames, copy, paint);
    // The sample terminal's home screen: its items (shown only where their
    // programs are there), background, logo, antenna and volume pictures
    // over the ones made above.
    const fs::path launcher_folder = root / "ResidentFlash/Quilmet/Launcher";
    const fs::path sample_flash = fs::path(SAMPLE_DEVICE_DIR) / "ResidentFlash";
    fs::copy(sample_flash / "Quilmet/Launcher/res", launcher_folder / "res",
        fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(sample_flash / "programs", root / "ResidentFlash/programs",
        fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(sample_flash / "Quilmet/Launcher/launcher.dat", launcher_folder / "launcher.dat",
        fs::copy_options::overwrite_existing);
    OpenHome(root, window, std::string());
    paint();
    auto [copy_time_sample, frame_sample] = CopyAndFrame(frames, copy, paint);

    std::printf("plain 800x480 copy:                         %8.1f us\n", copy_time);
    std::printf("home screen frame:                          %8.1f us  (%.1fx the copy)\n", frame, frame / copy_time);
    std::printf("home screen frame, buttons with soft edges: %8.1f us  (%.1fx the copy beside it)\n", frame_edges,
        frame_edges / copy_time_edges);
    std::printf("home screen frame, every button pixel blended: %5.1f us  (%.1fx the copy beside it)\n", frame_blended,
        frame_blended / copy_time_blended);
    std::printf("the sample terminal's home screen:          %8.1f us  (%.1fx the copy beside it)\n", frame_sample,
        frame_sample / copy_time_sample);
    std::printf("goal: opaque buttons at most 2x the copy: %s\n", frame <= 2 * copy_time ? "met" : "NOT met");
    std::printf("goal: the sample's own home screen at most 2.5x the copy: %s\n",
        frame_sample <= 2.5 * copy_time_sample ? "met" : "NOT met");

    ReleaseDC(window, target);
    ScreenManager::Release();
    DeviceSettings::Release();
    DestroyWindow(window);
    fs::remove_all(root);
    return 0;
}

// Composing the home screen's 800x480 frame as its paint does: a memory DC
// and bitmap, the full-screen background, the logo, the antenna picture,
// twelve 150x120 item buttons, the volume button, the antenna once more,
// the volume number through a freshly made font, and one BitBlt to the
// window's surface. Measured against a plain copy of an 800x480 32-bit
// frame in the same run (target: a frame costs at most 10 copies).
// Usage: gdi_bench [frames]

#include "platform/core/DeviceRoot.h"
#include "platform/gdi/GdiApi.h"
#include "platform/picture/Image.h"
#include "platform/window/WindowApi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 800;
constexpr int kHeight = 480;

// A 24-bit or 32-bit (with alpha) bitmap file with a gradient, like the
// launcher's pictures.
void WriteBmp(const fs::path& path, int width, int height, bool alpha)
{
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
            if (alpha)
                p[3] = static_cast<std::uint8_t>((x + y) % 4 == 0 ? 0 : 255 - (x % 128));
        }
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), size);
}

struct Placed {
    std::unique_ptr<ce::Image> image;
    RECT rect;
};

Placed Load(const std::u16string& path, int x, int y, int width, int height)
{
    Placed placed { std::make_unique<ce::Image>(), RECT { x, y, x + width, y + height } };
    if (!placed.image->Load(path.c_str(), ce::Image::FormatBmp))
        std::fprintf(stderr, "cannot load a picture\n");
    return placed;
}

struct Screen {
    Placed background;
    Placed logo;
    Placed antenna;
    std::vector<Placed> buttons;
    Placed volume;
    LOGFONTW font {};
};

Screen MakeScreen(bool alpha_buttons)
{
    Screen screen;
    screen.background = Load(u"\\img\\launcher_bg.bmp", 0, 0, kWidth, kHeight);
    screen.logo = Load(u"\\img\\logo.bmp", 550, 0, 250, 100);
    screen.antenna = Load(u"\\img\\antenna.bmp", 40, 20, 65, 30);
    for (int i = 0; i < 12; ++i) {
        screen.buttons.push_back(Load(alpha_buttons ? u"\\img\\button_alpha.bmp" : u"\\img\\button.bmp",
            40 + (i % 4) * 185, 110 + (i / 4) * 125, 150, 120));
    }
    screen.volume = Load(u"\\img\\volume.bmp", 663, 414, 114, 49);
    screen.font.lfHeight = 30;
    screen.font.lfWeight = FW_BOLD;
    screen.font.lfCharSet = JOHAB_CHARSET;
    screen.font.lfQuality = ANTIALIASED_QUALITY;
    std::memcpy(screen.font.lfFaceName, u"모리스_으뜸b", sizeof(u"모리스_으뜸b"));
    return screen;
}

void ComposeFrame(const Screen& screen, HDC target)
{
    HDC memory = CreateCompatibleDC(target);
    HBITMAP bitmap = CreateCompatibleBitmap(target, kWidth, kHeight);
    HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
    screen.background.image->Draw(memory, screen.background.rect);
    screen.logo.image->Draw(memory, screen.logo.rect);
    screen.antenna.image->Draw(memory, screen.antenna.rect);
    for (const Placed& button : screen.buttons)
        button.image->Draw(memory, button.rect);
    screen.volume.image->Draw(memory, screen.volume.rect);
    screen.antenna.image->Draw(memory, screen.antenna.rect);
    HFONT font = CreateFontIndirectW(&screen.font);
    HGDIOBJ old_font = SelectObject(memory, font);
    SetTextColor(memory, RGB(255, 165, 0));
    SetBkMode(memory, TRANSPARENT);
    RECT number { 711, 414, 776, 463 };
    DrawTextW(memory, u"7", -1, &number, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    BitBlt(target, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old_font);
    SelectObject(memory, old_bitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

template <typename Work>
double MedianMicroseconds(int runs, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}

int main(int argc, char** argv)
{
    int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 200;
    fs::path root = fs::temp_directory_path() / ("gdi_bench_" + std::to_string(getpid()));
    fs::create_directories(root / "img");
    WriteBmp(root / "img" / "launcher_bg.bmp", kWidth, kHeight, false);
    WriteBmp(root / "img" / "logo.bmp", 250, 100, false);
    WriteBmp(root / "img" / "antenna.bmp", 65, 30, false);
    WriteBmp(root / "img" / "button.bmp", 150, 120, false);
    WriteBmp(root / "img" / "button_alpha.bmp", 150, 120, true);
    WriteBmp(root / "img" / "volume.bmp", 114, 49, false);
    ce::DeviceRoot::Set(root.string());

    WNDCLASSW description {};
    description.lpfnWndProc = &DefWindowProcW;
    description.lpszClassName = u"LAUNCHER";
    RegisterClassW(&description);
    HWND window = CreateWindowExW(0, u"LAUNCHER", u"Launcher", WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
        nullptr, nullptr);
    HDC target = GetDC(window);

    std::vector<std::uint32_t> source(static_cast<std::size_t>(kWidth) * kHeight, 0x00336699);
    std::vector<std::uint32_t> destination(source.size(), 0);
    Screen opaque = MakeScreen(false);
    Screen blended = MakeScreen(true);

    // Warm caches, the font lookup and the glyph.
    ComposeFrame(opaque, target);
    ComposeFrame(blended, target);
    double copy = MedianMicroseconds(frames, [&] {
        std::memcpy(destination.data(), source.data(), source.size() * sizeof(std::uint32_t));
        asm volatile("" : : "r"(destination.data()) : "memory");
    });
    double frame = MedianMicroseconds(frames, [&] { ComposeFrame(opaque, target); });
    double frame_alpha = MedianMicroseconds(frames, [&] { ComposeFrame(blended, target); });

    std::printf("plain 800x480 copy:                 %8.1f us\n", copy);
    std::printf("home screen frame:                  %8.1f us  (%.1fx the copy)\n", frame, frame / copy);
    std::printf("home screen frame, alpha buttons:   %8.1f us  (%.1fx the copy)\n", frame_alpha, frame_alpha / copy);
    std::printf("target: a frame at most 10x the copy: %s\n", frame <= 10 * copy ? "met" : "NOT met");

    ReleaseDC(window, target);
    DestroyWindow(window);
    fs::remove_all(root);
    return 0;
}

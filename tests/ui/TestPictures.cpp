#include "TestPictures.h"

#include <cstring>
#include <vector>

namespace testing_support {

void WriteBmp(const TempDevice& device, const std::string& relative, int width, int height, const PixelAt& pixel)
{
    const int stride = (width * 3 + 3) & ~3;
    const std::uint32_t offset = 14 + 40;
    const std::uint32_t size = offset + static_cast<std::uint32_t>(stride) * height;
    std::string file(size, '\0');
    auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&file[at], &v, 2); };
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&file[at], &v, 4); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, size);
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    // Bottom-up rows of blue, green, red.
    for (int y = 0; y < height; ++y) {
        char* row = &file[offset + static_cast<std::size_t>(height - 1 - y) * stride];
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = pixel(x, y);
            row[x * 3] = static_cast<char>(p & 0xFF);
            row[x * 3 + 1] = static_cast<char>((p >> 8) & 0xFF);
            row[x * 3 + 2] = static_cast<char>((p >> 16) & 0xFF);
        }
    }
    device.WriteFile(relative, file);
}

PixelAt Framed(int width, int height, std::uint32_t fill, std::uint32_t frame)
{
    return [=](int x, int y) {
        bool edge = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
        return edge ? frame : fill;
    };
}

PixelAt AntennaBars(int level)
{
    // Six bars of 8 pixels with 3 between them, from x 2; bar n (from 0)
    // rises 4 + 4n pixels from the bottom of a 30-pixel picture.
    return [=](int x, int y) -> std::uint32_t {
        int bar = (x - 2) / 11;
        bool in_bar = x >= 2 && (x - 2) % 11 < 8 && bar < 6;
        if (in_bar && y >= 24 - 4 * bar && y < 28)
            return bar < level ? 0xFFFFFF : 0x505050;
        return 0x101820;
    };
}

}

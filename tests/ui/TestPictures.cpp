/*
 * Makes the pictures for the tests from functions that give a colour for each position. WriteBmp
 * calls such a function row by row from the top, clears the highest byte of each colour, and
 * writes the encoded file to the device.
 */
#include "TestPictures.h"

#include "platform/picture/BmpEncoder.h"

#include <vector>

namespace testing_support {

void WriteBmp(const TempDevice& device, const std::string& relative, int width, int height, const PixelAt& pixel)
{
    ce::DecodedImage picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.pixels.push_back(pixel(x, y) & 0x00FFFFFF);
    }
    std::vector<std::uint8_t> file = ce::BmpEncoder::Encode(picture);
    device.WriteFile(relative, std::string(file.begin(), file.end()));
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
        // For x 13 this gives bar 1, while x 10 to 12 fall in the gap. Division rounds towards
        // zero, so x 0 and 1 would count as bar 0 without the x >= 2 test.
        int bar = (x - 2) / 11;
        bool in_bar = x >= 2 && (x - 2) % 11 < 8 && bar < 6;
        if (in_bar && y >= 24 - 4 * bar && y < 28)
            return bar < level ? 0xFFFFFF : 0x505050;
        return 0x101820;
    };
}

}

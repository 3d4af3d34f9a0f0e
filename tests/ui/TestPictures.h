#pragma once

#include "support/TempDevice.h"

#include <cstdint>
#include <functional>
#include <string>

namespace testing_support {

// Pixels 0x00RRGGBB of a picture made for a test, by position.
using PixelAt = std::function<std::uint32_t(int x, int y)>;

// Writes a 24-bit BMP file to the device, `relative` below its root.
void WriteBmp(const TempDevice& device, const std::string& relative, int width, int height, const PixelAt& pixel);

// One colour inside a two-pixel frame of another, so that a picture's
// place and size show in a golden picture.
PixelAt Framed(int width, int height, std::uint32_t fill, std::uint32_t frame);

// The antenna picture of a level: as many bars of rising height as the
// level, out of six, on a dark ground.
PixelAt AntennaBars(int level);

}

#pragma once

#include "platform/gdi/PixelStorage.h"

#include <cstdint>
#include <span>

namespace ce {

// Decoded pixels: 0xAARRGGBB with straight (not premultiplied) alpha, rows
// top-down.
struct DecodedImage {
    int width { 0 };
    int height { 0 };
    DecodedPixels pixels;
    // Some pixel is not fully opaque (an alpha channel or a transparent
    // colour): drawing blends instead of copying.
    bool has_alpha { false };

    // Pictures larger than this are refused rather than allocated: no file
    // of the terminal comes near it, and a corrupt header must not make the
    // process ask for gigabytes.
    static constexpr std::uint64_t kMaxPixels = 32ull * 1024 * 1024;
    static bool SizeAcceptable(std::uint64_t width, std::uint64_t height)
    {
        return width > 0 && height > 0 && width <= 65535 && height <= 65535 && width * height <= kMaxPixels;
    }
};

using Bytes = std::span<const std::uint8_t>;

}

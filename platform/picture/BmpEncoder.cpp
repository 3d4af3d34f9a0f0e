/*
 * Turns a decoded picture into a complete bitmap file in memory. Encode works out the layout
 * first, so that Writer can allocate the whole file once, zero-filled; the headers and then the
 * pixels are stored at fixed offsets, and the buffer is moved out last. Bytes that are not written
 * stay zero, which covers reserved fields and row padding.
 */
#include "platform/picture/BmpEncoder.h"

#include <cstring>

namespace ce {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
// "Win " in the V4 header's colour space field: the sRGB of the screen.
constexpr std::uint32_t kWindowsColourSpace = 0x57696E20;

class Writer {
public:
    explicit Writer(std::size_t size)
        : m_bytes(size, 0)
    {
    }
    // Copied with memcpy because fields such as the one at offset 2 are not aligned for their
    // type; the bytes land in host order, and the format wants little-endian.
    void Put16(std::size_t at, std::uint16_t value) { std::memcpy(&m_bytes[at], &value, sizeof value); }
    void Put32(std::size_t at, std::uint32_t value) { std::memcpy(&m_bytes[at], &value, sizeof value); }
    std::uint8_t* At(std::size_t at) { return &m_bytes[at]; }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

}

std::vector<std::uint8_t> BmpEncoder::Encode(const DecodedImage& image)
{
    const bool alpha = image.has_alpha;
    const std::uint32_t width = static_cast<std::uint32_t>(image.width);
    const std::uint32_t height = static_cast<std::uint32_t>(image.height);
    const std::uint32_t header_size = alpha ? kV4HeaderSize : kInfoHeaderSize;
    const std::uint32_t bytes_per_pixel = alpha ? 4 : 3;
    // Rows are padded to a multiple of four bytes: 5 opaque pixels take 15 bytes, and (15 + 3) &
    // ~3 gives 16.
    const std::uint32_t stride = (width * bytes_per_pixel + 3) & ~3u;
    const std::uint32_t offset = kFileHeaderSize + header_size;
    const std::uint32_t size = offset + stride * height;

    Writer out(size);
    *out.At(0) = 'B';
    *out.At(1) = 'M';
    out.Put32(2, size);
    out.Put32(10, offset);
    out.Put32(14, header_size);
    out.Put32(18, width);
    // A positive height declares bottom-up rows, so it must agree with the flipped row order
    // below.
    out.Put32(22, height);
    out.Put16(26, 1);
    out.Put16(28, static_cast<std::uint16_t>(bytes_per_pixel * 8));
    out.Put32(30, alpha ? kBiBitfields : kBiRgb);
    out.Put32(34, stride * height);
    if (alpha) {
        out.Put32(54, 0x00FF0000);
        out.Put32(58, 0x0000FF00);
        out.Put32(62, 0x000000FF);
        out.Put32(66, 0xFF000000);
        out.Put32(70, kWindowsColourSpace);
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        // With height 3, source row 0 goes to file row 2.
        std::uint8_t* row = out.At(offset + static_cast<std::size_t>(height - 1 - y) * stride);
        const std::uint32_t* source = image.pixels.data() + static_cast<std::size_t>(y) * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t pixel = source[x];
            std::uint8_t* at = row + x * bytes_per_pixel;
            at[0] = static_cast<std::uint8_t>(pixel);
            at[1] = static_cast<std::uint8_t>(pixel >> 8);
            at[2] = static_cast<std::uint8_t>(pixel >> 16);
            if (alpha)
                at[3] = static_cast<std::uint8_t>(pixel >> 24);
        }
    }
    return out.Take();
}

}

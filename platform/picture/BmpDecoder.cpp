#include "platform/picture/BmpDecoder.h"

#include <algorithm>
#include <bit>

namespace ce {

namespace {

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint32_t BI_ALPHABITFIELDS = 6;

std::uint16_t U16(Bytes data, std::size_t at)
{
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

std::uint32_t U32(Bytes data, std::size_t at)
{
    return static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8)
        | (static_cast<std::uint32_t>(data[at + 2]) << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24);
}

// One channel taken out of a pixel through its mask and widened to 8 bits.
struct Channel {
    std::uint32_t mask { 0 };
    int shift { 0 };
    int bits { 0 };

    explicit Channel(std::uint32_t value = 0)
        : mask(value)
    {
        if (!mask)
            return;
        shift = std::countr_zero(mask);
        bits = std::popcount(mask >> shift);
        bits = std::min(bits, 32 - shift);
    }

    std::uint32_t Take(std::uint32_t pixel) const
    {
        if (!mask)
            return 0;
        std::uint32_t value = (pixel & mask) >> shift;
        if (bits >= 8)
            return value >> (bits - 8);
        std::uint32_t max = (1u << bits) - 1;
        return max ? (value * 255 + max / 2) / max : 0;
    }
};

struct Header {
    std::uint32_t data_offset { 0 };
    std::uint32_t header_size { 0 };
    std::int64_t width { 0 };
    std::int64_t height { 0 };
    bool top_down { false };
    std::uint16_t bits { 0 };
    std::uint32_t compression { BI_RGB };
    std::uint32_t colors_used { 0 };
    std::uint32_t masks[4] { 0, 0, 0, 0 }; // red, green, blue, alpha
    bool has_masks { false };
    std::size_t palette_offset { 0 };
    std::size_t palette_entry { 4 };
};

bool ReadHeader(Bytes data, Header& header)
{
    if (data.size() < 14 + 12 || data[0] != 'B' || data[1] != 'M')
        return false;
    header.data_offset = U32(data, 10);
    header.header_size = U32(data, 14);
    if (header.header_size == 12) {
        // The OS/2 core header: 16-bit sizes and three-byte palette entries.
        header.width = static_cast<std::int16_t>(U16(data, 18));
        header.height = static_cast<std::int16_t>(U16(data, 20));
        header.bits = U16(data, 24);
        header.palette_entry = 3;
        header.palette_offset = 14 + 12;
        if (header.width < 0 || header.height < 0)
            return false;
        return true;
    }
    if (header.header_size < 40 || data.size() < 14 + static_cast<std::size_t>(40))
        return false;
    if (header.header_size > data.size() - 14)
        return false;
    header.width = static_cast<std::int32_t>(U32(data, 18));
    std::int32_t height = static_cast<std::int32_t>(U32(data, 22));
    header.top_down = height < 0;
    header.height = height < 0 ? -static_cast<std::int64_t>(height) : height;
    header.bits = U16(data, 28);
    header.compression = U32(data, 30);
    header.colors_used = U32(data, 46);
    std::size_t after_header = 14 + static_cast<std::size_t>(header.header_size);
    if (header.compression == BI_BITFIELDS || header.compression == BI_ALPHABITFIELDS) {
        header.has_masks = true;
        std::size_t count = header.compression == BI_ALPHABITFIELDS ? 4 : 3;
        std::size_t in_header = std::min<std::size_t>((header.header_size - 40) / 4, 4);
        if (in_header >= count) {
            // The masks are part of a V2 or later header (V3 adds alpha).
            for (std::size_t i = 0; i < in_header; ++i)
                header.masks[i] = U32(data, 54 + 4 * i);
        } else {
            if (data.size() < after_header + 4 * count)
                return false;
            for (std::size_t i = 0; i < count; ++i)
                header.masks[i] = U32(data, after_header + 4 * i);
            after_header += 4 * count;
        }
    }
    header.palette_offset = after_header;
    return true;
}

// The size a header declares, a negative one as 0.
void SizeOf(const Header& header, unsigned& width, unsigned& height)
{
    width = static_cast<unsigned>(std::max<std::int64_t>(header.width, 0));
    height = static_cast<unsigned>(std::max<std::int64_t>(header.height, 0));
}

}

bool BmpDecoder::DeclaredSize(Bytes data, unsigned& width, unsigned& height)
{
    Header header;
    if (!ReadHeader(data, header))
        return false;
    SizeOf(header, width, height);
    return true;
}

bool BmpDecoder::Decode(Bytes data, DecodedImage& out)
{
    Header header;
    if (!ReadHeader(data, header))
        return false;
    unsigned declared_width = 0;
    unsigned declared_height = 0;
    SizeOf(header, declared_width, declared_height);
    if (!DecodedImage::SizeAcceptable(declared_width, declared_height))
        return false;
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    const int bits = header.bits;
    bool rle = header.compression == BI_RLE8 || header.compression == BI_RLE4;
    if (header.compression == BI_RLE8 && bits != 8)
        return false;
    if (header.compression == BI_RLE4 && bits != 4)
        return false;
    if (rle && header.top_down)
        return false;
    if (header.has_masks && bits != 16 && bits != 32)
        return false;
    if (!rle && !header.has_masks && header.compression != BI_RGB)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;

    // The palette of the indexed formats; indexes past its end read black.
    std::vector<std::uint32_t> palette;
    if (bits <= 8) {
        std::size_t count = header.colors_used ? header.colors_used : (std::size_t { 1 } << bits);
        count = std::min<std::size_t>(count, std::size_t { 1 } << bits);
        if (header.palette_offset > data.size())
            return false;
        std::size_t available = (data.size() - header.palette_offset) / header.palette_entry;
        if (available < count)
            return false;
        palette.assign(std::size_t { 1 } << bits, 0xFF000000);
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t at = header.palette_offset + i * header.palette_entry;
            palette[i] = 0xFF000000 | (static_cast<std::uint32_t>(data[at + 2]) << 16)
                | (static_cast<std::uint32_t>(data[at + 1]) << 8) | data[at];
        }
    }
    if (header.data_offset >= data.size())
        return false;
    Bytes pixels = data.subspan(header.data_offset);

    // Rows without compression must all be in the file: a cut one is
    // refused before room is made for a picture it cannot fill.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    if (!rle && pixels.size() / stride < static_cast<std::size_t>(height))
        return false;

    out.width = width;
    out.height = height;
    out.has_alpha = false;
    out.pixels.assign(static_cast<std::size_t>(width) * height, bits <= 8 ? palette[0] : 0xFF000000);
    auto row_of = [&](int file_row) -> std::uint32_t* {
        int y = header.top_down ? file_row : height - 1 - file_row;
        return out.pixels.data() + static_cast<std::size_t>(y) * width;
    };

    if (rle) {
        // Runs and literal runs; a delta skips pixels, which keep colour 0.
        std::size_t at = 0;
        int x = 0;
        int row = 0;
        auto put = [&](int index) {
            if (x < width && row < height)
                row_of(row)[x] = palette[static_cast<std::size_t>(index)];
            ++x;
        };
        while (true) {
            if (at + 2 > pixels.size())
                return false;
            std::uint8_t count = pixels[at];
            std::uint8_t value = pixels[at + 1];
            at += 2;
            if (count > 0) {
                for (int i = 0; i < count; ++i)
                    put(bits == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F));
                continue;
            }
            if (value == 0) {
                x = 0;
                ++row;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                if (at + 2 > pixels.size())
                    return false;
                x += pixels[at];
                row += pixels[at + 1];
                at += 2;
            } else {
                std::size_t bytes = bits == 8 ? value : (value + 1u) / 2;
                if (at + bytes > pixels.size())
                    return false;
                for (int i = 0; i < value; ++i) {
                    std::uint8_t byte = pixels[at + (bits == 8 ? i : i / 2)];
                    put(bits == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0x0F));
                }
                at += (bytes + 1) & ~std::size_t { 1 };
            }
            if (row >= height)
                break;
        }
        return true;
    }

    std::uint32_t default_masks[4] = { 0x7C00, 0x03E0, 0x001F, 0 };
    if (bits == 32 && !header.has_masks) {
        default_masks[0] = 0x00FF0000;
        default_masks[1] = 0x0000FF00;
        default_masks[2] = 0x000000FF;
    }
    const std::uint32_t* masks = header.has_masks ? header.masks : default_masks;
    Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    bool any_alpha = false;

    for (int row = 0; row < height; ++row) {
        const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(row) * stride;
        std::uint32_t* dst = row_of(row);
        for (int x = 0; x < width; ++x) {
            switch (bits) {
            case 1:
                dst[x] = palette[(src[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                dst[x] = palette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
                break;
            case 8:
                dst[x] = palette[src[x]];
                break;
            case 24:
                dst[x] = 0xFF000000 | (static_cast<std::uint32_t>(src[3 * x + 2]) << 16)
                    | (static_cast<std::uint32_t>(src[3 * x + 1]) << 8) | src[3 * x];
                break;
            default: {
                std::uint32_t value = bits == 16 ? U16(Bytes(src, stride), 2 * static_cast<std::size_t>(x))
                                                 : U32(Bytes(src, stride), 4 * static_cast<std::size_t>(x));
                std::uint32_t a = alpha.mask ? alpha.Take(value) : 255;
                any_alpha = any_alpha || a != 0;
                dst[x] = (a << 24) | (red.Take(value) << 16) | (green.Take(value) << 8) | blue.Take(value);
            }
            }
        }
    }
    if (alpha.mask) {
        // Many writers declare an alpha mask and leave every alpha byte 0:
        // such a picture is opaque.
        if (!any_alpha) {
            for (std::uint32_t& pixel : out.pixels)
                pixel |= 0xFF000000;
        } else {
            out.has_alpha = std::any_of(
                out.pixels.begin(), out.pixels.end(), [](std::uint32_t pixel) { return (pixel >> 24) != 0xFF; });
        }
    }
    return true;
}

}

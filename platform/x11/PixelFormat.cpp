/*
 * Translates pixels between the 0xRRGGBB words of a Surface and the layout of the X screen's
 * default visual. Of reads that layout, or returns nothing when it is one the class does not
 * handle; Pack then converts an area of a surface into a buffer, and Image describes such a buffer
 * to Xlib. Both take the row length from BytesPerLine, so the buffer and its description agree.
 */
#include "platform/x11/PixelFormat.h"

#include "platform/gdi/Surface.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstring>

namespace ce {

// Counts the zero bits below the mask, then the ones: 0x07E0 gives shift 5 and 6 bits. A zero mask
// returns early, as the first loop would never meet a set bit.
PixelFormat::Channel PixelFormat::ChannelOf(unsigned long mask)
{
    Channel channel;
    channel.mask = mask;
    if (!mask)
        return channel;
    while (!((mask >> channel.shift) & 1))
        ++channel.shift;
    while ((mask >> (channel.shift + channel.bits)) & 1)
        ++channel.bits;
    return channel;
}

std::optional<PixelFormat> PixelFormat::Of(::Display* display, int screen)
{
    Visual* visual = DefaultVisual(display, screen);
    if (!visual || visual->c_class != TrueColor)
        return std::nullopt;
    PixelFormat format;
    format.m_visual = visual;
    format.m_depth = DefaultDepth(display, screen);
    int count = 0;
    // Depth is not storage size: a depth of 24 is commonly stored in 32 bits, so the size is
    // looked up.
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == format.m_depth)
            format.m_bits_per_pixel = formats[i].bits_per_pixel;
    }
    if (formats)
        XFree(formats);
    if (format.m_bits_per_pixel != 16 && format.m_bits_per_pixel != 32)
        return std::nullopt;
    format.m_red = ChannelOf(visual->red_mask);
    format.m_green = ChannelOf(visual->green_mask);
    format.m_blue = ChannelOf(visual->blue_mask);
    // With this layout Pack can copy rows unchanged.
    format.m_direct = format.m_bits_per_pixel == 32 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00
        && visual->blue_mask == 0xFF;
    return format;
}

// In a 5-6-5 layout 0xFF8000 becomes 0xF800 for red and 0x0400 for green, together 0xFC00.
unsigned long PixelFormat::FromSurfacePixel(std::uint32_t pixel) const
{
    auto scale = [](std::uint32_t value, const Channel& channel) -> unsigned long {
        unsigned long scaled = channel.bits >= 8 ? static_cast<unsigned long>(value) << (channel.bits - 8)
                                                 : static_cast<unsigned long>(value) >> (8 - channel.bits);
        return (scaled << channel.shift) & channel.mask;
    };
    return scale((pixel >> 16) & 0xFF, m_red) | scale((pixel >> 8) & 0xFF, m_green) | scale(pixel & 0xFF, m_blue);
}

// Not an exact inverse for narrow channels: 0xFC00 in 5-6-5 returns green as 32 * 255 / 63 = 129,
// where 128 went in.
std::uint32_t PixelFormat::ToSurfacePixel(unsigned long pixel) const
{
    auto scale = [](unsigned long value, const Channel& channel) -> std::uint32_t {
        // The stretch below would divide by zero for a channel without bits.
        if (!channel.bits)
            return 0;
        unsigned long raw = (value & channel.mask) >> channel.shift;
        // Narrow channels are stretched, so that full intensity stays 255.
        unsigned long wide = channel.bits >= 8 ? raw >> (channel.bits - 8) : raw * 255 / ((1UL << channel.bits) - 1);
        return static_cast<std::uint32_t>(wide & 0xFF);
    };
    return (scale(pixel, m_red) << 16) | (scale(pixel, m_green) << 8) | scale(pixel, m_blue);
}

// Rows are padded to four bytes: three 16-bit pixels need 6 and take 8.
int PixelFormat::BytesPerLine(int width) const
{
    return m_bits_per_pixel == 32 ? width * 4 : ((width * 2 + 3) / 4) * 4;
}

std::vector<std::uint32_t> PixelFormat::Pack(const Surface& surface, const RECT& area) const
{
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    int words_per_line = BytesPerLine(width) / 4;
    // Zero-filled, so the spare half word after an odd number of 16-bit pixels is 0.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(words_per_line) * height);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* source = surface.Row(area.top + y) + area.left;
        std::uint32_t* row = out.data() + static_cast<std::size_t>(y) * words_per_line;
        if (m_direct) {
            std::memcpy(row, source, static_cast<std::size_t>(width) * 4);
        } else if (m_bits_per_pixel == 32) {
            for (int x = 0; x < width; ++x)
                row[x] = static_cast<std::uint32_t>(FromSurfacePixel(source[x]));
        } else {
            auto* halves = reinterpret_cast<std::uint16_t*>(row);
            for (int x = 0; x < width; ++x)
                halves[x] = static_cast<std::uint16_t>(FromSurfacePixel(source[x]));
        }
    }
    return out;
}

// The image only points at `data`, so the buffer must outlive it.
XImage PixelFormat::Image(std::uint32_t* data, int width, int height) const
{
    XImage image {};
    image.width = width;
    image.height = height;
    image.xoffset = 0;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(data);
    // The words were written in this host's byte order; Xlib swaps for the
    // server where needed.
    image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = LSBFirst;
    image.bitmap_pad = 32;
    image.depth = m_depth;
    image.bytes_per_line = BytesPerLine(width);
    image.bits_per_pixel = m_bits_per_pixel;
    image.red_mask = m_red.mask;
    image.green_mask = m_green.mask;
    image.blue_mask = m_blue.mask;
    // Picks the pixel access functions from the fields above, so it has to come after them.
    XInitImage(&image);
    return image;
}

}

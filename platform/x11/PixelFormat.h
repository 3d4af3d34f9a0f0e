#pragma once

#include "platform/gdi/GdiTypes.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace ce {

class Surface;

// How the screen's visual lays out a pixel, and the conversion of window
// surfaces (0x00RRGGBB) to and from it. True-colour visuals of 16, 24 and
// 32 bits a pixel are supported; the common one (8 bits a channel in a
// 32-bit word) is copied as it is.
class PixelFormat {
public:
    static std::optional<PixelFormat> Of(::Display* display, int screen);

    int depth() const { return m_depth; }
    int bits_per_pixel() const { return m_bits_per_pixel; }
    // Surface pixels are this format's pixels as they are.
    bool direct() const { return m_direct; }

    // The pixels of `area` (clipped to the surface by the caller) as rows
    // for an XImage of this format.
    std::vector<std::uint32_t> Pack(const Surface& surface, const RECT& area) const;
    std::uint32_t ToSurfacePixel(unsigned long pixel) const;

    // An image over `data` (not owned) of `width` x `height` pixels.
    XImage Image(std::uint32_t* data, int width, int height) const;

private:
    struct Channel {
        unsigned long mask { 0 };
        int shift { 0 };
        int bits { 0 };
    };
    static Channel ChannelOf(unsigned long mask);
    unsigned long FromSurfacePixel(std::uint32_t pixel) const;
    int BytesPerLine(int width) const;

    Visual* m_visual { nullptr };
    int m_depth { 0 };
    int m_bits_per_pixel { 0 };
    Channel m_red;
    Channel m_green;
    Channel m_blue;
    bool m_direct { false };
};

}

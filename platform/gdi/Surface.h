#pragma once

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <vector>

namespace ce {

// 32-bit pixels in memory, 0x00RRGGBB, rows top-down without padding: the
// layout a display backend presents as it is.
class Surface {
public:
    // A new surface is black.
    Surface(int width, int height);
    ~Surface();
    Surface(const Surface&) = default;
    Surface& operator=(const Surface&) = default;
    Surface(Surface&&) = default;
    Surface& operator=(Surface&&) = default;

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::uint32_t* Row(int y) { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
    const std::uint32_t* Row(int y) const { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
    std::uint32_t* data() { return m_pixels.data(); }
    const std::uint32_t* data() const { return m_pixels.data(); }
    RECT Bounds() const { return RECT { 0, 0, m_width, m_height }; }

    std::uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t pixel);
    void Fill(const RECT& rect, std::uint32_t pixel);

    static std::uint32_t PixelFromColor(COLORREF color)
    {
        return (static_cast<std::uint32_t>(GetRValue(color)) << 16) | (static_cast<std::uint32_t>(GetGValue(color)) << 8)
            | GetBValue(color);
    }
    static COLORREF ColorFromPixel(std::uint32_t pixel)
    {
        return RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8), static_cast<BYTE>(pixel));
    }

private:
    int m_width { 0 };
    int m_height { 0 };
    std::vector<std::uint32_t> m_pixels;
};

}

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
    std::uint32_t* Row(int y) { return data() + static_cast<std::size_t>(y) * m_width; }
    const std::uint32_t* Row(int y) const { return data() + static_cast<std::size_t>(y) * m_width; }
    std::uint32_t* data()
    {
        Blacken();
        return m_pixels.data();
    }
    const std::uint32_t* data() const
    {
        Blacken();
        return m_pixels.data();
    }
    RECT Bounds() const { return RECT { 0, 0, m_width, m_height }; }

    // Called by whoever is about to write every pixel of `area` without
    // reading any: when that is the whole surface, a new surface need not
    // be made black first.
    void WillOverwrite(const RECT& area)
    {
        if (m_blacken_pending && area.left <= 0 && area.top <= 0 && area.right >= m_width && area.bottom >= m_height)
            m_blacken_pending = false;
    }

    std::uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t pixel);
    void Fill(const RECT& rect, std::uint32_t pixel);

    static std::uint32_t PixelFromColor(COLORREF color)
    {
        return (static_cast<std::uint32_t>(GetRValue(color)) << 16)
            | (static_cast<std::uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
    }
    static COLORREF ColorFromPixel(std::uint32_t pixel)
    {
        return RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8), static_cast<BYTE>(pixel));
    }

private:
    // A surface that took the pixels of one gone before it turns them black
    // on its first use, unless it is overwritten whole first.
    void Blacken() const
    {
        if (m_blacken_pending)
            BlackenNow();
    }
    void BlackenNow() const;

    int m_width { 0 };
    int m_height { 0 };
    // Before the pixels, which set it as they are taken.
    mutable bool m_blacken_pending { false };
    mutable std::vector<std::uint32_t> m_pixels;
};

}

#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/PixelStorage.h"

#include <atomic>
#include <cstdint>

namespace ce {

// 32-bit pixels in memory, 0x00RRGGBB, rows top-down without padding: the
// layout a display backend presents as it is.
//
// Copies of a whole surface share its pixels until one of them is written:
// a back buffer copied whole to a window costs nothing until either is
// drawn on again, and by then the back buffer is usually gone. Like a GDI
// object, a surface is drawn on by one thread at a time; readers of a copy
// in other threads are safe from writes to the original.
class Surface {
public:
    // A new surface is black.
    Surface(int width, int height);
    ~Surface();
    // A copy costs no more than a move.
    Surface(const Surface& other);
    Surface& operator=(const Surface& other);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Pixels to write: taken for this surface alone first.
    std::uint32_t* Row(int y) { return data() + static_cast<std::size_t>(y) * m_width; }
    const std::uint32_t* Row(int y) const { return data() + static_cast<std::size_t>(y) * m_width; }
    std::uint32_t* data()
    {
        if (m_blacken_pending || !m_pixels->Alone())
            Own();
        return m_pixels->values.data();
    }
    const std::uint32_t* data() const
    {
        Blacken();
        return m_pixels->values.data();
    }
    RECT Bounds() const { return RECT { 0, 0, m_width, m_height }; }

    // Called by whoever is about to write every pixel of `area` without
    // reading any: when that is the whole surface, a new surface need not
    // be made black first, nor shared pixels copied.
    void WillOverwrite(const RECT& area)
    {
        if (area.left <= 0 && area.top <= 0 && area.right >= m_width && area.bottom >= m_height)
            ForgetPixels();
    }

    // Makes this surface a copy of `other`, of the same size, without
    // copying a pixel until one of the two is written.
    void ShareAll(const Surface& other);

    // The values of every pixel no longer matter, as when a paint is about
    // to draw them all anew: the pixels serve the next surface of their
    // size that is made (the back buffer that paint composes its frame
    // in, which comes back here whole when it is copied in), and this
    // surface reads black until drawn on.
    void DiscardPixels();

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
    // Makes the pixels this surface's own and black where still due.
    void Own();
    // Pixels of this surface's own whose values do not matter.
    void ForgetPixels();
    // Lets go of the pixels, keeping them for a next surface when they
    // were this surface's alone.
    void Release();

    // Pixel values and the number of surfaces that hold them.
    struct Pixels {
        std::atomic<int> holders { 1 };
        PixelVector values;

        // Whether no other surface holds them; what others did with them
        // before they let go is then seen here.
        bool Alone() const { return holders.load(std::memory_order_acquire) == 1; }
    };
    static Pixels* TakePixels(std::size_t size, bool& stale);

    int m_width { 0 };
    int m_height { 0 };
    // Before the pixels, which set it as they are taken. A surface that
    // shares its pixels never has it set.
    mutable bool m_blacken_pending { false };
    Pixels* m_pixels;
};

}

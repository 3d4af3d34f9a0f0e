/*
 * Gives the GDI tests a small bitmap to draw on through a DC and to read back as pixels through
 * surface(). The constructor selects the bitmap before filling it, and copying is deleted so that
 * one object alone frees the handles.
 */
#pragma once

#include "platform/gdi/GdiAccess.h"
#include "platform/gdi/GdiApi.h"

namespace testing_support {

// A memory DC with a bitmap of its own, painted one colour first; puts
// everything back when it goes.
class Canvas {
public:
    Canvas(int width, int height, COLORREF background)
    {
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(m_dc, width, height);
        m_old = SelectObject(m_dc, m_bitmap);
        RECT all { 0, 0, width, height };
        HBRUSH brush = CreateSolidBrush(background);
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas()
    {
        // A bitmap cannot be deleted while a DC holds it, so the old one returns first.
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    const ce::Surface& surface() const { return *ce::SurfaceOfBitmap(m_bitmap); }

private:
    HDC m_dc { nullptr };
    HBITMAP m_bitmap { nullptr };
    HGDIOBJ m_old { nullptr };
};

}

#pragma once

#include "platform/core/WideString.h"
#include "platform/gdi/GdiTypes.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace ce {

class PixelFormat;
class Surface;
class XConnection;

// The X window of one of this process's top-level windows. What was
// presented lives in a pixmap that is also the window's background, so
// the server repaints exposed parts by itself. Display thread only.
class X11Window {
public:
    // An unmapped window carrying this process's id; None on failure.
    static ::Window CreateHidden(XConnection& connection, const PixelFormat& format);

    X11Window(XConnection& connection, const PixelFormat& format, ::Window window);
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    ::Window window() const { return m_window; }
    bool topmost() const { return m_topmost; }
    // Shown past the window manager (override-redirect), as a window that
    // is top-most when it is shown is.
    bool unmanaged() const { return m_unmanaged; }
    bool visible() const { return m_visible; }

    // Class, title, style and place of the window, before it is first
    // shown: a top-most window bypasses the window manager and keeps
    // itself above the others; one without a caption gets no frame.
    void Describe(const WString& class_name, const WString& title, DWORD style, DWORD ex_style, const RECT& rect);
    void SetTitle(const WString& title);
    void Move(const RECT& rect);
    void Show(bool visible);
    // Into or out of the top-most band. A hidden window is shown past the
    // window manager or through it accordingly; a shown one that the
    // window manager has is kept above the others by it.
    void SetTopMost(bool topmost);

    // `area` of the window from `surface`, the window's pixels. The
    // surface may change again once this returns.
    void Present(const Surface& surface, const RECT& area);

private:
    // `area` of the window from `image`, whose top-left pixel lies at
    // `image_origin` of the window.
    void PutImage(const RECT& area, XImage& image, POINT image_origin);
    void MakeBacking(int width, int height);
    void SetUnmanaged(bool unmanaged);

    XConnection& m_connection;
    const PixelFormat& m_format;
    ::Window m_window { None };
    Pixmap m_backing { None };
    GC m_gc { nullptr };
    int m_width { 1 };
    int m_height { 1 };
    bool m_topmost { false };
    bool m_unmanaged { false };
    bool m_visible { false };
};

}

#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>

namespace zoom {

// The terminal's screen at a whole multiple of its size, in a window of
// the desktop: every pixel of the screen a square of pixels, none mixed
// with its neighbours. What is shown lives in a pixmap that is also the
// window's background, so the desktop's server repaints uncovered parts
// itself.
class ZoomWindow {
public:
    // Null when the desktop cannot be opened or does not show colours in
    // 32-bit words.
    static std::unique_ptr<ZoomWindow> Open(int width, int height, int zoom, const std::string& title, int x, int y);
    ~ZoomWindow();
    ZoomWindow(const ZoomWindow&) = delete;
    ZoomWindow& operator=(const ZoomWindow&) = delete;

    int fd() const { return ConnectionNumber(m_display); }
    bool HasEvents() const { return XPending(m_display) > 0; }
    ::Display* display() const { return m_display; }
    ::Window window() const { return m_window; }

    // Shows `image`, a part of the screen whose top left is at (x, y) of
    // the screen.
    void Show(XImage& image, int x, int y);

    // What a hand does on the window, in the screen's pixels.
    struct Hand {
        std::function<void(int x, int y)> moved;
        std::function<void(unsigned button, bool pressed)> button;
    };
    // Handles what waits; false once the window was closed.
    bool HandleEvents(const Hand& hand);

private:
    ZoomWindow(::Display* display, int zoom);

    ::Display* m_display;
    int m_zoom;
    ::Window m_window { None };
    Pixmap m_backing { None };
    GC m_gc { nullptr };
    Atom m_delete_window { None };
};

}

#pragma once

#include "platform/gdi/Surface.h"
#include "platform/x11/X11Display.h"

#include <optional>

namespace ce {

class DisplayThread;
class PixelFormat;
class WindowQuery;
class XConnection;

// What the terminal's tools ask of the display beyond the window API
// (X11Display): a window's description, pointer input as a finger gives
// it, and screen captures. Called from any thread.
class X11Tools {
public:
    X11Tools(XConnection& connection, const PixelFormat& format, DisplayThread& thread, WindowQuery& query);

    std::optional<X11Display::WindowInfo> Describe(HWND hwnd);
    bool FakePointer(int x, int y, bool pressed);
    bool FakeTap(int x, int y);
    // The same on a connection of its own, opened for it and closed again;
    // none when the display cannot be opened.
    static std::optional<bool> FakeTapOnce(int x, int y);
    std::optional<Surface> Capture(HWND hwnd);

private:
    XConnection& m_connection;
    const PixelFormat& m_format;
    DisplayThread& m_thread;
    WindowQuery& m_query;
};

}

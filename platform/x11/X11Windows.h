#pragma once

#include <X11/Xlib.h>

#include <map>
#include <memory>

namespace ce {

class PixelFormat;
class WindowDirectory;
class X11Window;
class XConnection;

// This process's top-level windows on the X server, by X window. Display
// thread only.
class X11Windows {
public:
    X11Windows(XConnection& connection, const PixelFormat& format, WindowDirectory& directory);
    ~X11Windows();
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // A new hidden X window for a top-level window; None when the server
    // refused.
    ::Window Add();
    void Remove(::Window window);
    // Null for a window of another process.
    X11Window* Find(::Window window);
    bool Contains(::Window window) const { return m_windows.count(window) != 0; }

    // Top-most windows bypass the window manager: they keep themselves
    // above every other window.
    void RaiseTopMost();

private:
    XConnection& m_connection;
    const PixelFormat& m_format;
    WindowDirectory& m_directory;
    std::map<::Window, std::unique_ptr<X11Window>> m_windows;
};

}

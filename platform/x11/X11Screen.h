#pragma once

#include "platform/window/DisplayScreen.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>

namespace ce {

class DisplayThread;
class PixelFormat;
class X11MessageBoxes;
class X11Windows;
class XConnection;

// This process's windows on the X server: each top-level window is an X
// window whose id is its handle, its surface is presented there, and
// pointer presses on it come back as WM_LBUTTONDOWN/WM_LBUTTONUP. The
// window operations are called from any thread and handed to the display
// thread; the Handle* ones run there.
class X11Screen : public DisplayScreen {
public:
    X11Screen(XConnection& connection, const PixelFormat& format, DisplayThread& thread, X11Windows& windows,
        X11MessageBoxes& boxes, SIZE screen_size);

    HWND NewWindowHandle(bool top_level) override;
    void WindowCreated(HWND hwnd, const WindowDescription& description) override;
    void WindowDestroyed(HWND hwnd) override;
    void WindowShown(HWND hwnd, bool visible) override;
    void WindowMoved(HWND hwnd, const RECT& rect) override;
    void WindowTextChanged(HWND hwnd, WStringView title) override;
    void Present(HWND hwnd, const Surface& surface, const RECT& dirty) override;
    SIZE ScreenSize() override { return m_screen_size; }
    // The display thread turns events into messages itself.
    int EventFd() override { return -1; }
    void Pump() override {}

    void HandleButton(const XButtonEvent& event);
    // The window manager's close button: the program decides.
    void HandleClose(::Window window);

private:
    XConnection& m_connection;
    const PixelFormat& m_format;
    DisplayThread& m_thread;
    X11Windows& m_windows;
    X11MessageBoxes& m_boxes;
    SIZE m_screen_size {};
    std::atomic<std::uintptr_t> m_next_local { 0x60000000 };
};

}

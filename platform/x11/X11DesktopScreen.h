#pragma once

#include "platform/window/DisplayScreen.h"
#include "platform/x11/PixelFormat.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace ce {

class DisplayThread;
class X11Window;
class XConnection;

// This process's windows on an X server of their own, apart from the
// terminal's: the windows of a program that stands beside the terminal's
// screen, such as its control panel on the desktop. No program of the
// terminal addresses them, so their handles are this process's own
// numbers, above every X id, and never taken for a window of the
// terminal. Presses and releases of the first button, moves while it is
// held and the keys come back as messages (a key held by the window is
// let go when another window takes the keyboard). The window operations
// are handed to a display thread of its own.
class X11DesktopScreen : public DisplayScreen {
public:
    // Null when the display cannot be opened or shows no true colours.
    static std::unique_ptr<X11DesktopScreen> Open(const std::string& name);
    ~X11DesktopScreen() override;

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

private:
    X11DesktopScreen(std::unique_ptr<XConnection> connection, PixelFormat format);

    // Display thread.
    void HandleEvent(XEvent& event);
    void HandleKey(HWND hwnd, const XKeyEvent& event);
    void LetKeysGo(HWND hwnd);
    X11Window* Find(HWND hwnd);
    HWND HandleOf(::Window window) const;

    std::unique_ptr<XConnection> m_connection;
    PixelFormat m_format;
    SIZE m_screen_size {};
    std::atomic<std::uintptr_t> m_next { 0x60000000 };
    // Handles given to top-level windows, not yet created.
    std::mutex m_mutex;
    std::set<HWND> m_top_level;
    // Display thread only.
    std::map<HWND, std::unique_ptr<X11Window>> m_windows;
    // Where the pointer last moved to, as WM_MOUSEMOVE told it: a move to
    // the same point again is none.
    LPARAM m_last_move { -1 };
    // The virtual key of each X key held, by its key code.
    std::map<unsigned, int> m_keys_down;
    // Stopped first of all, in the destructor.
    std::unique_ptr<DisplayThread> m_thread;
};

}

#pragma once

#include "platform/window/DisplayStacking.h"

#include <X11/Xlib.h>

namespace ce {

class DisplayThread;
class WindowDirectory;
class WindowQuery;
class X11MessageBoxes;
class X11Windows;
class XConnection;

// Which window is in front on the X server: its stacking order and input
// focus. Activation here follows the server: when the focus moves to or
// from a window of this process, the window's thread is told
// (ForegroundMoved) and looks at what is really in front. Top-most windows
// are kept above the others whatever other programs raise. The operations
// are called from any thread; the Handle* ones run on the display thread.
class X11Stacking : public DisplayStacking {
public:
    X11Stacking(XConnection& connection, DisplayThread& thread, WindowQuery& query, WindowDirectory& directory,
        X11Windows& windows, X11MessageBoxes& boxes);

    void WindowRaised(HWND hwnd) override;
    void WindowRestacked(HWND hwnd, bool topmost, HWND insert_after) override;
    void Focus(HWND hwnd) override;
    std::vector<StackedWindow> StackingOrder() override;
    std::optional<HWND> Foreground() override;

    void HandleFocusChange(const XFocusChangeEvent& event);
    // A window of another program was mapped or restacked.
    void HandleStackingChange(::Window window, bool override_redirect);

private:
    XConnection& m_connection;
    DisplayThread& m_thread;
    WindowQuery& m_query;
    WindowDirectory& m_directory;
    X11Windows& m_windows;
    X11MessageBoxes& m_boxes;
    bool m_window_manager { false };
};

}

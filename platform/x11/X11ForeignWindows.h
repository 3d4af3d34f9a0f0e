#pragma once

#include "platform/window/ForeignWindows.h"

#include <X11/Xlib.h>

namespace ce {

class DisplayThread;
class WindowDirectory;
class X11Sends;
class X11Windows;
class XConnection;

// The windows of the terminal's other programs, found on the X server by
// the properties they carry, and the messages this process sends them as
// client messages (WM_COPYDATA records in a property of the reply window).
// Called from any thread; the display thread does the talking.
class X11ForeignWindows : public ForeignWindows {
public:
    X11ForeignWindows(XConnection& connection, DisplayThread& thread, WindowDirectory& directory, X11Windows& windows,
        X11Sends& sends);

    HWND Find(std::optional<WStringView> class_name, std::optional<WStringView> title) override;
    bool Contains(HWND hwnd) override;
    bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout_ms, LRESULT* result) override;
    bool Notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Broadcast(UINT message, WPARAM wParam, LPARAM lParam, bool send) override;
    bool SetForeground(HWND hwnd) override;
    bool Show(HWND hwnd, int command) override;

private:
    // A message that needs no answer, of the given kind.
    bool Deliver(Atom kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    XConnection& m_connection;
    DisplayThread& m_thread;
    WindowDirectory& m_directory;
    X11Windows& m_windows;
    X11Sends& m_sends;
};

}

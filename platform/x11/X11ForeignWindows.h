#pragma once

#include "platform/window/ForeignWindows.h"

#include <X11/Xlib.h>

#include <optional>
#include <vector>

namespace ce {

class DisplayThread;
class WindowDirectory;
class WindowQuery;
class X11Sends;
class X11Windows;
class XConnection;

// The windows of the terminal's other programs, found in the window
// directory, and the messages this process sends them as client messages
// (WM_COPYDATA records in a property of the reply window), written by the
// calling thread itself. Called from any thread.
class X11ForeignWindows : public ForeignWindows {
public:
    X11ForeignWindows(XConnection& connection, DisplayThread& thread, WindowDirectory& directory, WindowQuery& query,
        X11Windows& windows, X11Sends& sends);

    HWND Find(std::optional<WStringView> class_name, std::optional<WStringView> title) override;
    bool Contains(HWND hwnd) override;
    bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout_ms, LRESULT* result) override;
    bool Notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Broadcast(UINT message, WPARAM wParam, LPARAM lParam, bool send) override;
    bool SetForeground(HWND hwnd) override;
    bool Show(HWND hwnd, int command) override;

private:
    // A window of the terminal that takes messages.
    bool TakesMessages(::Window window);
    // A message that needs no answer, of the given kind.
    bool Deliver(Atom kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // The directory has not heard all there is yet (properties on their
    // way, events not yet read): the display thread catches up first.
    void CatchUpIfUnsettled();
    // The table is incomplete: what the server says.
    ::Window FindOnServer(const std::optional<WString>& class_name, const std::optional<WString>& title);
    std::vector<::Window> WindowsOnServer();

    XConnection& m_connection;
    DisplayThread& m_thread;
    WindowDirectory& m_directory;
    WindowQuery& m_query;
    X11Windows& m_windows;
    X11Sends& m_sends;
};

}

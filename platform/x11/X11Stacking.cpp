#include "platform/x11/X11Stacking.h"

#include "platform/window/ForeignMessages.h"
#include "platform/x11/DisplayThread.h"
#include "platform/x11/WindowDirectory.h"
#include "platform/x11/WindowQuery.h"
#include "platform/x11/X11Handles.h"
#include "platform/x11/X11MessageBoxes.h"
#include "platform/x11/X11Window.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XErrorTrap.h"

namespace ce {

X11Stacking::X11Stacking(XConnection& connection, DisplayThread& thread, WindowQuery& query, WindowDirectory& directory,
    X11Windows& windows, X11MessageBoxes& boxes)
    : m_connection(connection)
    , m_thread(thread)
    , m_query(query)
    , m_directory(directory)
    , m_windows(windows)
    , m_boxes(boxes)
    , m_window_manager(connection.HasWindowManager())
{
}

void X11Stacking::WindowRaised(HWND hwnd)
{
    m_thread.Submit([this, window = XWindowOf(hwnd)] {
        X11Window* state = m_windows.Find(window);
        if (!state || !state->visible() || m_connection.lost())
            return;
        ::Display* display = m_connection.display();
        if (m_window_manager && !state->unmanaged()) {
            // EWMH: the window manager raises and focuses; source 1, an
            // application.
            long values[5] = { 1, CurrentTime, 0, 0, 0 };
            m_connection.SendClientMessage(m_connection.root(), window, m_connection.atoms().net_active_window, values,
                SubstructureNotifyMask | SubstructureRedirectMask);
        } else {
            // A top-most window bypasses any window manager: it takes the
            // input itself, as the foreground window does on the device.
            XRaiseWindow(display, window);
            XErrorTrap trap(m_connection);
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            trap.Failed();
        }
        m_boxes.KeepAboveOwners();
    });
}

void X11Stacking::WindowRestacked(HWND hwnd, bool topmost, HWND insert_after)
{
    m_thread.Submit([this, window = XWindowOf(hwnd), topmost, insert_after] {
        X11Window* state = m_windows.Find(window);
        if (!state || m_connection.lost())
            return;
        state->SetTopMost(topmost);
        if (!state->visible())
            return;
        ::Display* display = m_connection.display();
        XErrorTrap trap(m_connection);
        if (insert_after == HWND_TOP) {
            XRaiseWindow(display, window);
        } else if (insert_after == HWND_BOTTOM) {
            XLowerWindow(display, window);
        } else {
            // Only siblings stack against each other: below a window that
            // a window manager framed this is refused, and the window
            // stays where it is.
            XWindowChanges changes {};
            changes.sibling = XWindowOf(insert_after);
            changes.stack_mode = Below;
            XConfigureWindow(display, window, CWSibling | CWStackMode, &changes);
        }
        trap.Failed();
        // This process's top-most windows stay above whatever moved.
        m_windows.RaiseTopMost();
        m_boxes.KeepAboveOwners();
    });
}

void X11Stacking::Focus(HWND hwnd)
{
    m_thread.Submit([this, window = XWindowOf(hwnd)] {
        if (window == None || m_connection.lost())
            return;
        // A window that is not shown (any more) cannot take it.
        XErrorTrap trap(m_connection);
        XSetInputFocus(m_connection.display(), window, RevertToParent, CurrentTime);
        trap.Failed();
    });
}

std::vector<DisplayStacking::StackedWindow> X11Stacking::StackingOrder()
{
    std::vector<StackedWindow> order;
    // With no window of another program of the terminal on the server, the
    // order is this process's own, which it keeps itself: no question for
    // the server, which may still be busy making the windows just asked
    // for. A window manager may order frames its own way.
    if (!m_window_manager && m_directory.OnlyOwnTerminalWindows())
        return order;
    m_thread.Call([&] {
        if (m_connection.lost())
            return;
        // This process's own windows carry the terminal's mark: only
        // other programs' windows are asked about.
        auto own = [this](::Window window) { return m_windows.Find(window) != nullptr; };
        for (::Window window : m_query.TopLevels(own)) {
            // Message boxes are the display's own.
            if (m_boxes.Contains(window))
                continue;
            bool visible = false;
            if (X11Window* state = m_windows.Find(window)) {
                visible = state->visible();
            } else {
                auto map_state = m_connection.MapState(window);
                visible = map_state && *map_state == IsViewable;
            }
            order.push_back(StackedWindow { HandleOfXWindow(window), visible });
        }
    });
    return order;
}

std::optional<HWND> X11Stacking::Foreground()
{
    std::optional<HWND> front;
    m_thread.Call([&] {
        if (m_connection.lost())
            return;
        ::Window focus = None;
        int revert_to = 0;
        XGetInputFocus(m_connection.display(), &focus, &revert_to);
        ::Window window = focus == None || focus == PointerRoot ? None : m_query.TopLevelOf(focus);
        front = window == None ? nullptr : HandleOfXWindow(window);
    });
    return front;
}

void X11Stacking::HandleFocusChange(const XFocusChangeEvent& event)
{
    // Grabs move the focus for a moment only.
    if (event.mode == NotifyGrab || event.mode == NotifyUngrab || !m_windows.Contains(event.window))
        return;
    ForegroundMoved(HandleOfXWindow(event.window));
}

void X11Stacking::HandleStackingChange(::Window window, bool override_redirect)
{
    // Override-redirect windows are other top-most windows, menus and our
    // own top-most ones: those are not fought over.
    if (override_redirect || m_windows.Contains(window))
        return;
    m_windows.RaiseTopMost();
}

}

/*
 * Hands window operations to the display thread, which applies them to the X11Window found by id,
 * and turns button and close events into window messages. Operations without a result are
 * submitted; making a handle and presenting pixels go through Call, because the caller depends on
 * their being finished. Submitted work looks its window up when it runs, so an operation on a
 * window that m_windows does not hold, such as a child or one already removed, does nothing.
 */
#include "platform/x11/X11Screen.h"

#include "platform/window/WindowApi.h"
#include "platform/window/WindowSystem.h"
#include "platform/x11/DisplayThread.h"
#include "platform/x11/PixelFormat.h"
#include "platform/x11/X11Handles.h"
#include "platform/x11/X11MessageBoxes.h"
#include "platform/x11/X11Window.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/XConnection.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace ce {

X11Screen::X11Screen(XConnection& connection, const PixelFormat& format, DisplayThread& thread, X11Windows& windows,
    X11MessageBoxes& boxes, SIZE screen_size)
    : m_connection(connection)
    , m_format(format)
    , m_thread(thread)
    , m_windows(windows)
    , m_boxes(boxes)
    , m_screen_size(screen_size)
{
}

// Local numbers go up by 4 from 0x60000000, so the second is 0x60000004; the counter is atomic
// because callers may be on different threads.
HWND X11Screen::NewWindowHandle(bool top_level)
{
    ::Window window = None;
    if (top_level)
        m_thread.Call([&] { window = m_windows.Add(); });
    if (window != None)
        return HandleOfXWindow(window);
    // Child windows, and top-level ones when the server refused, are known
    // to this process only; their numbers lie above every X id.
    return reinterpret_cast<HWND>(m_next_local.fetch_add(4));
}

void X11Screen::WindowCreated(HWND hwnd, const WindowDescription& description)
{
    m_thread.Submit([this, window = XWindowOf(hwnd), description] {
        X11Window* state = m_windows.Find(window);
        if (state && !m_connection.lost())
            state->Describe(
                description.class_name, description.title, description.style, description.ex_style, description.rect);
    });
}

void X11Screen::WindowDestroyed(HWND hwnd)
{
    m_thread.Submit([this, window = XWindowOf(hwnd)] { m_windows.Remove(window); });
}

void X11Screen::WindowShown(HWND hwnd, bool visible)
{
    m_thread.Submit([this, window = XWindowOf(hwnd), visible] {
        X11Window* state = m_windows.Find(window);
        if (!state || m_connection.lost())
            return;
        state->Show(visible);
        // Showing a window can put it above an open message box, so the order is restored
        // afterwards.
        m_boxes.KeepAboveOwners();
    });
}

void X11Screen::WindowMoved(HWND hwnd, const RECT& rect)
{
    m_thread.Submit([this, window = XWindowOf(hwnd), rect] {
        X11Window* state = m_windows.Find(window);
        if (state && !m_connection.lost())
            state->Move(rect);
    });
}

void X11Screen::WindowTextChanged(HWND hwnd, WStringView title)
{
    // The title is copied into the lambda, as the characters behind the view may be gone when it
    // runs.
    m_thread.Submit([this, window = XWindowOf(hwnd), title = WString(title)] {
        X11Window* state = m_windows.Find(window);
        if (state && !m_connection.lost())
            state->SetTitle(title);
    });
}

void X11Screen::Present(HWND hwnd, const Surface& surface, const RECT& dirty)
{
    ::Window window = XWindowOf(hwnd);
    // Clipped to the surface: with one of 320 by 240, a dirty area of (-10, 5, 400, 50) becomes
    // (0, 5, 320, 50). An area wholly outside comes out empty and is dropped below.
    RECT area { std::max<LONG>(0, dirty.left), std::max<LONG>(0, dirty.top),
        std::min<LONG>(surface.width(), dirty.right), std::min<LONG>(surface.height(), dirty.bottom) };
    if (window == None || area.right <= area.left || area.bottom <= area.top)
        return;
    // The pixels reach the server before the surface changes again.
    m_thread.Call([&] {
        if (X11Window* state = m_windows.Find(window); state && !m_connection.lost())
            state->Present(surface, area);
    });
}

void X11Screen::HandleButton(const XButtonEvent& event)
{
    if (!m_windows.Contains(event.window))
        return;
    HWND hwnd = HandleOfXWindow(event.window);
    // An open message box takes its owner's input; so does disabling.
    if (m_boxes.HasBoxFor(hwnd) || (GetWindowLongW(hwnd, GWL_STYLE) & WS_DISABLED))
        return;
    bool pressed = event.type == ButtonPress;
    // A release can lie outside the window where the press began, so coordinates may be negative:
    // -3 is packed as 0xFFFD, which reads as -3 again when taken as a signed 16-bit value.
    LPARAM point = MAKELPARAM(static_cast<WORD>(event.x), static_cast<WORD>(event.y));
    PostInput(hwnd, pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP, pressed ? MK_LBUTTON : 0, point);
}

void X11Screen::HandleClose(::Window window)
{
    if (m_windows.Contains(window))
        PostMessageW(HandleOfXWindow(window), WM_CLOSE, 0, 0);
}

}

/*
 * Holds the X11Window state of this process's windows by X window and keeps the WindowDirectory in
 * step as windows are added and removed. There is no lock, so calls have to stay on the display
 * thread.
 */
#include "platform/x11/X11Windows.h"

#include "platform/x11/WindowDirectory.h"
#include "platform/x11/X11Window.h"
#include "platform/x11/XConnection.h"

namespace ce {

X11Windows::X11Windows(XConnection& connection, const PixelFormat& format, WindowDirectory& directory)
    : m_connection(connection)
    , m_format(format)
    , m_directory(directory)
{
}

// Defined where X11Window is complete, as the map's unique_ptrs need its destructor.
X11Windows::~X11Windows() = default;

::Window X11Windows::Add()
{
    if (m_connection.lost())
        return None;
    ::Window window = X11Window::CreateHidden(m_connection, m_format);
    if (window != None) {
        m_windows[window] = std::make_unique<X11Window>(m_connection, m_format, window);
        // Found through the process's own list of windows.
        m_directory.NoteOwn(window, WindowDirectory::OwnWindow::Listed);
    }
    return window;
}

void X11Windows::Remove(::Window window)
{
    m_windows.erase(window);
    m_directory.ForgetOwn(window);
}

X11Window* X11Windows::Find(::Window window)
{
    auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second.get();
}

void X11Windows::RaiseTopMost()
{
    if (m_connection.lost())
        return;
    // The map runs by ascending window id, so of several visible top-most windows the one with the
    // highest id ends in front.
    for (const auto& [window, state] : m_windows) {
        if (state->topmost() && state->visible())
            XRaiseWindow(m_connection.display(), window);
    }
}

}

/*
 * Answers questions about windows and the screen, and plays pointer input, by handing a lambda to
 * the display thread. Each lambda stops early when the connection is lost and fills a local of the
 * calling method only on success, so a failure comes back as an empty optional or false. The
 * lambdas write to the caller's stack, so Call must have finished running them before it returns.
 */
#include "platform/x11/X11Tools.h"

#include "platform/x11/DisplayThread.h"
#include "platform/x11/PixelFormat.h"
#include "platform/x11/WindowDirectory.h"
#include "platform/x11/X11Handles.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XErrorTrap.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace ce {

X11Tools::X11Tools(
    XConnection& connection, const PixelFormat& format, DisplayThread& thread, WindowDirectory& directory)
    : m_connection(connection)
    , m_format(format)
    , m_thread(thread)
    , m_directory(directory)
{
}

// The window may vanish between any two requests, so everything is gathered in a local result
// first and handed over only if the trap saw no error: the caller gets a whole description or
// none.
std::optional<X11Display::WindowInfo> X11Tools::Describe(HWND hwnd)
{
    ::Window window = XWindowOf(hwnd);
    if (window == None)
        return std::nullopt;
    std::optional<X11Display::WindowInfo> info;
    m_thread.Call([&] {
        if (m_connection.lost())
            return;
        auto described = m_directory.Describe(window);
        if (!described)
            return;
        ::Display* display = m_connection.display();
        X11Display::WindowInfo result;
        result.hwnd = hwnd;
        result.class_name = described->class_name;
        result.title = described->title;
        result.pid = described->pid;
        XErrorTrap trap(display);
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(display, window, &attributes)) {
            result.visible = attributes.map_state == IsViewable;
            int x = 0;
            int y = 0;
            ::Window child = None;
            // The attributes give a position relative to the parent, which can be a window
            // manager's frame, so the origin is translated to the root. An origin at 300,200 with
            // a size of 640x480 gives the rect 300,200,940,680.
            XTranslateCoordinates(display, window, m_connection.root(), 0, 0, &x, &y, &child);
            result.rect = RECT { x, y, x + attributes.width, y + attributes.height };
        }
        if (auto text = m_connection.ReadText(window, m_connection.atoms().w32_box_text))
            result.box_text = WideFromUtf8(*text);
        if (auto type = m_connection.ReadCardinal(window, m_connection.atoms().w32_box_type))
            result.box_type = static_cast<UINT>(*type);
        if (!trap.Failed())
            info = result;
    });
    return info;
}

// True means the requests were sent and processed, not that a window reacted. A lost connection or
// a server without XTest gives false.
bool X11Tools::FakePointer(int x, int y, bool pressed)
{
    bool done = false;
    m_thread.Call([&] {
        if (m_connection.lost())
            return;
        ::Display* display = m_connection.display();
        int event_base = 0;
        int error_base = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor))
            return;
        // The motion goes first so that the button changes at x,y and not where the pointer was.
        XTestFakeMotionEvent(display, m_connection.screen(), x, y, CurrentTime);
        XTestFakeButtonEvent(display, Button1, pressed ? True : False, CurrentTime);
        XSync(display, False);
        done = true;
    });
    return done;
}

// A null hwnd captures the root window, that is, the whole screen.
std::optional<Surface> X11Tools::Capture(HWND hwnd)
{
    std::optional<Surface> captured;
    m_thread.Call([&] {
        if (m_connection.lost())
            return;
        ::Display* display = m_connection.display();
        ::Window window = hwnd ? XWindowOf(hwnd) : m_connection.root();
        if (window == None)
            return;
        XErrorTrap trap(display);
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
            trap.Failed();
            return;
        }
        // The server refuses this with an error, for example when part of the window lies off the
        // screen; the trap turns that into an empty result.
        XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (trap.Failed() || !image) {
            if (image)
                XDestroyImage(image);
            return;
        }
        Surface surface(attributes.width, attributes.height);
        for (int y = 0; y < attributes.height; ++y) {
            std::uint32_t* row = surface.Row(y);
            for (int x = 0; x < attributes.width; ++x)
                row[x] = m_format.ToSurfacePixel(XGetPixel(image, x, y));
        }
        XDestroyImage(image);
        captured = std::move(surface);
    });
    return captured;
}

}

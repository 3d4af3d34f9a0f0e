/*
 * Describes windows, feeds pointer input to the server and copies window pixels for tools. Apart
 * from FakeTapOnce, the operations hand a lambda to the display thread through Call and return a
 * local variable that the lambda fills, so a result still at its initial value means that the work
 * was not done. FakeTapOnce is static and shares none of this state.
 */
#include "platform/x11/X11Tools.h"

#include "platform/x11/DisplayThread.h"
#include "platform/x11/PixelFormat.h"
#include "platform/x11/WindowQuery.h"
#include "platform/x11/X11Handles.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XErrorTrap.h"
#include "platform/x11/XEventReader.h"

#include <X11/Xutil.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>

namespace ce {

X11Tools::X11Tools(XConnection& connection, const PixelFormat& format, DisplayThread& thread, WindowQuery& query)
    : m_connection(connection)
    , m_format(format)
    , m_thread(thread)
    , m_query(query)
{
}

std::optional<X11Display::WindowInfo> X11Tools::Describe(HWND hwnd)
{
    ::Window window = XWindowOf(hwnd);
    // A handle without an X window needs no trip to the display thread.
    if (window == None)
        return std::nullopt;
    std::optional<X11Display::WindowInfo> info;
    m_thread.Call([&] {
        if (m_connection.lost())
            return;
        auto described = m_query.Describe(window);
        if (!described)
            return;
        X11Display::WindowInfo result;
        result.hwnd = hwnd;
        result.class_name = described->class_name;
        result.title = described->title;
        result.pid = described->pid;
        auto state = m_connection.MapState(window);
        auto rect = m_connection.RectOnRoot(window);
        // Gone meanwhile.
        if (!state || !rect)
            return;
        // IsViewable requires the window and its ancestors to be mapped; a mapped window inside an
        // unmapped parent counts as not visible.
        result.visible = *state == IsViewable;
        result.rect = *rect;
        // The two box properties are optional: without them the description still succeeds and the
        // fields stay as WindowInfo starts them.
        if (auto text = m_connection.ReadText(window, m_connection.atoms().w32_box_text))
            result.box_text = WideFromUtf8(*text);
        if (auto type = m_connection.ReadCardinal(window, m_connection.atoms().w32_box_type))
            result.box_type = static_cast<UINT>(*type);
        // Handed over only here, so a window that goes away halfway gives no description instead
        // of a partial one.
        info = result;
    });
    return info;
}

namespace {

// Moves the pointer to the point and presses, releases or both, then
// waits until the server has taken it all: one question whether it offers
// the input at all (asked once for the connection), one wait at the end.
// Through XCB beneath Xlib, after what Xlib holds back, so that the input
// follows the requests made before it.
bool SendPointer(XConnection& connection, int x, int y, bool press, bool release)
{
    xcb_connection_t* xcb = connection.events().xcb();
    // The reply belongs to the XCB connection and must not be freed.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(xcb, &xcb_test_id);
    if (!extension || !extension->present)
        return false;
    connection.Flush();
    // Detail 0 makes the position absolute on the root's screen. The protocol carries 16-bit
    // coordinates, so 40000 would arrive as -25536.
    xcb_test_fake_input(xcb, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, static_cast<xcb_window_t>(connection.root()),
        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    // Button events carry no position here: they land where the motion before them left the
    // pointer.
    if (press)
        xcb_test_fake_input(xcb, XCB_BUTTON_PRESS, XCB_BUTTON_INDEX_1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (release)
        xcb_test_fake_input(xcb, XCB_BUTTON_RELEASE, XCB_BUTTON_INDEX_1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // False keeps the events that have already arrived in the queue.
    XSync(connection.display(), False);
    return true;
}

}

bool X11Tools::FakePointer(int x, int y, bool pressed)
{
    bool done = false;
    m_thread.Call([&] {
        // One call either presses or releases: a drag is a call with true at the start and one
        // with false at the end point.
        if (!m_connection.lost())
            done = SendPointer(m_connection, x, y, pressed, !pressed);
    });
    return done;
}

bool X11Tools::FakeTap(int x, int y)
{
    bool done = false;
    m_thread.Call([&] {
        if (!m_connection.lost())
            done = SendPointer(m_connection, x, y, true, true);
    });
    return done;
}

std::optional<bool> X11Tools::FakeTapOnce(int x, int y)
{
    // A bare XCB connection: the tap needs none of what Xlib sets up when
    // it opens a display (its extensions, its keyboard, a graphics
    // context), only the connection, one question for the input extension
    // and one wait at the end.
    int screen_number = 0;
    // Null takes the display's name from the environment; screen_number receives the screen which
    // that name selects.
    xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even on failure, and it has to be released too.
        xcb_disconnect(connection);
        return std::nullopt;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // For screen 1 this steps once. If the server has fewer screens, rem reaches 0 and no input is
    // sent below.
    for (int skip = 0; skip < screen_number && screens.rem > 0; ++skip)
        xcb_screen_next(&screens);
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_test_id);
    bool done = false;
    if (screens.rem > 0 && extension && extension->present) {
        xcb_window_t root = screens.data->root;
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<std::int16_t>(x),
            static_cast<std::int16_t>(y), 0);
        xcb_test_fake_input(connection, XCB_BUTTON_PRESS, XCB_BUTTON_INDEX_1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection, XCB_BUTTON_RELEASE, XCB_BUTTON_INDEX_1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_generic_error_t* error = nullptr;
        // The focus itself is of no interest. The server handles a client's requests in order, so
        // this answer shows that the three inputs before it were taken before the connection
        // closes.
        xcb_get_input_focus_reply_t* reply
            = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), &error);
        done = reply && !error;
        std::free(reply);
        std::free(error);
    }
    xcb_disconnect(connection);
    // False means that the display opened but the tap failed; a display that did not open gave no
    // value above.
    return done;
}

// A null handle captures the root window, which is the whole screen.
std::optional<Surface> X11Tools::Capture(HWND hwnd)
{
    std::optional<Surface> captured;
    m_thread.Call([&] {
        if (m_connection.lost())
            return;
        ::Window window = hwnd ? XWindowOf(hwnd) : m_connection.root();
        if (window == None)
            return;
        auto state = m_connection.MapState(window);
        auto rect = m_connection.RectOnRoot(window);
        // The server refuses to read the pixels of a window that is not viewable.
        if (!state || *state != IsViewable || !rect)
            return;
        int width = rect->right - rect->left;
        int height = rect->bottom - rect->top;
        XImage* image = m_connection.GetImage(window, width, height);
        if (!image)
            return;
        Surface surface(width, height);
        for (int y = 0; y < height; ++y) {
            std::uint32_t* row = surface.Row(y);
            for (int x = 0; x < width; ++x)
                row[x] = m_format.ToSurfacePixel(XGetPixel(image, x, y));
        }
        // Frees the pixels along with the image; the surface holds its own converted copy by now.
        XDestroyImage(image);
        captured = std::move(surface);
    });
    return captured;
}

}

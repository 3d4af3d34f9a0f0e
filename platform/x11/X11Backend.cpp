/*
 * Builds the parts of the X11 display around one connection and routes the server's events among
 * them. Open settles the connection and the pixel format before anything else is built. The
 * constructor makes the parts in order of dependence and starts the display thread last; the
 * destructor stops that thread before any part goes. Each event passes through the directory first
 * and is then dispatched by type, with client messages sorted once more by target window and kind.
 */
#include "platform/x11/X11Backend.h"

#include "platform/x11/DisplayThread.h"
#include "platform/x11/WindowDirectory.h"
#include "platform/x11/WindowQuery.h"
#include "platform/x11/WireMessage.h"
#include "platform/x11/X11ForeignWindows.h"
#include "platform/x11/X11IncomingMessages.h"
#include "platform/x11/X11MessageBoxes.h"
#include "platform/x11/X11Screen.h"
#include "platform/x11/X11Sends.h"
#include "platform/x11/X11Stacking.h"
#include "platform/x11/X11Tools.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/XConnection.h"

#include <algorithm>

namespace ce {

X11Backend* X11Backend::Installed()
{
    // The pointer cast gives null, rather than throwing, when the installed backend is of another
    // kind.
    return dynamic_cast<X11Backend*>(&Display::Backend());
}

std::unique_ptr<X11Backend> X11Backend::Open(const std::string& name)
{
    auto connection = XConnection::Open(name);
    if (!connection)
        return nullptr;
    auto format = PixelFormat::Of(connection->display(), connection->screen());
    if (!format)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<X11Backend>(new X11Backend(std::move(connection), *format));
}

X11Backend::X11Backend(std::unique_ptr<XConnection> connection, PixelFormat format)
    : m_connection(std::move(connection))
    , m_format(format)
{
    // Each part takes references to parts made before it, so these lines cannot be reordered
    // freely. The members are declared in the same order and thus destroyed in reverse, which
    // keeps those references valid to the end.
    XConnection& x = *m_connection;
    m_query = std::make_unique<WindowQuery>(x);
    m_directory = std::make_unique<WindowDirectory>(x);
    m_thread = std::make_unique<DisplayThread>(x);
    m_windows = std::make_unique<X11Windows>(x, m_format, *m_directory);
    SIZE screen_size { DisplayWidth(x.display(), x.screen()), DisplayHeight(x.display(), x.screen()) };
    m_boxes = std::make_unique<X11MessageBoxes>(x, m_format, *m_thread, *m_windows, *m_directory, screen_size);
    m_screen = std::make_unique<X11Screen>(x, m_format, *m_thread, *m_windows, *m_boxes, screen_size);
    m_stacking = std::make_unique<X11Stacking>(x, *m_thread, *m_query, *m_directory, *m_windows, *m_boxes);
    m_sends = std::make_unique<X11Sends>(x, m_format);
    m_incoming = std::make_unique<X11IncomingMessages>(x, *m_thread, *m_windows, *m_boxes);
    m_foreign = std::make_unique<X11ForeignWindows>(x, *m_thread, *m_directory, *m_query, *m_windows, *m_sends);
    m_tools = std::make_unique<X11Tools>(x, m_format, *m_thread, *m_query);
    // Top-level windows of every program come and go below the root: the
    // directory keeps them, the top-most windows stay above them, and a
    // send to a window that goes learns of it.
    m_directory->Start();
    // HandleEvent uses nearly every part, so the thread may start only once all of them exist and
    // the directory has listed the windows already there.
    m_thread->Start([this](XEvent& event) { HandleEvent(event); });
}

X11Backend::~X11Backend()
{
    m_thread->Stop();
}

DisplayScreen& X11Backend::Screen()
{
    return *m_screen;
}

DisplayStacking& X11Backend::Stacking()
{
    return *m_stacking;
}

ForeignWindows& X11Backend::Foreign()
{
    return *m_foreign;
}

MessageBoxDisplay& X11Backend::MessageBoxes()
{
    return *m_boxes;
}

void X11Backend::HandleEvent(XEvent& event)
{
    // What the directory holds changes first: a send to a window that went
    // is failed after the directory has forgotten it.
    m_directory->Handle(event);
    switch (event.type) {
    case ClientMessage:
        HandleClientMessage(event.xclient);
        break;
    case ButtonPress:
    case ButtonRelease:
        // Message boxes get the first button before the screen does; a click they take goes no
        // further. Other buttons are dropped.
        if (event.xbutton.button == Button1 && !m_boxes->HandleButton(event.xbutton))
            m_screen->HandleButton(event.xbutton);
        break;
    case FocusIn:
    case FocusOut:
        m_stacking->HandleFocusChange(event.xfocus);
        break;
    case DestroyNotify:
        // A destroyed window can no longer answer, so sends to it are failed now.
        m_sends->FailTo(event.xdestroywindow.window);
        break;
    case MapNotify:
        // The server reports a mapping both to those watching the window itself and to those
        // watching its parent. Taking only the root's report limits this to the root's children
        // and counts each change once.
        if (event.xmap.event == m_connection->root())
            m_stacking->HandleStackingChange(event.xmap.window, event.xmap.override_redirect);
        break;
    case ConfigureNotify:
        if (event.xconfigure.event == m_connection->root())
            m_stacking->HandleStackingChange(event.xconfigure.window, event.xconfigure.override_redirect);
        break;
    default:
        break;
    }
}

void X11Backend::HandleClientMessage(const XClientMessageEvent& event)
{
    const XAtoms& atoms = m_connection->atoms();
    // Everything below reads the data as longs, which holds only for format 32, so other formats
    // are turned away first.
    if (event.format != 32) {
        m_incoming->RefuseFormat(event);
        return;
    }
    // The reply window is only for answers: a message of any other kind sent to it is dropped here
    // and never reaches the incoming messages.
    if (event.window == m_sends->reply_window()) {
        if (event.message_type == atoms.reply) {
            long values[5];
            std::copy(event.data.l, event.data.l + 5, values);
            m_sends->HandleReply(WireReply::Decode(values), m_sends->token());
        }
        return;
    }
    if (event.message_type == atoms.wm_protocols) {
        // The first value names the protocol; only the request to close is acted on.
        if (static_cast<Atom>(event.data.l[0]) != atoms.wm_delete_window)
            return;
        if (m_boxes->Contains(event.window))
            m_boxes->Close(event.window);
        else
            m_screen->HandleClose(event.window);
        return;
    }
    m_incoming->Handle(event);
}

}

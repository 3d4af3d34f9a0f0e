#include "platform/x11/XEventReader.h"

#include "platform/x11/XErrorTrap.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>

namespace ce {

namespace {

// The event in Xlib's structures, as Xlib itself would have made it; false
// for kinds nothing here looks at.
bool ToXEvent(::Display* display, const xcb_generic_event_t& raw, XEvent& event)
{
    event = XEvent {};
    int type = raw.response_type & 0x7F;
    event.xany.type = type;
    event.xany.send_event = (raw.response_type & 0x80) ? True : False;
    event.xany.display = display;
    switch (type) {
    case ButtonPress:
    case ButtonRelease: {
        const auto& in = reinterpret_cast<const xcb_button_press_event_t&>(raw);
        XButtonEvent& out = event.xbutton;
        out.window = in.event;
        out.root = in.root;
        out.subwindow = in.child;
        out.time = in.time;
        out.x = in.event_x;
        out.y = in.event_y;
        out.x_root = in.root_x;
        out.y_root = in.root_y;
        out.state = in.state;
        out.button = in.detail;
        out.same_screen = in.same_screen ? True : False;
        return true;
    }
    case FocusIn:
    case FocusOut: {
        const auto& in = reinterpret_cast<const xcb_focus_in_event_t&>(raw);
        event.xfocus.window = in.event;
        event.xfocus.mode = in.mode;
        event.xfocus.detail = in.detail;
        return true;
    }
    case CreateNotify: {
        const auto& in = reinterpret_cast<const xcb_create_notify_event_t&>(raw);
        XCreateWindowEvent& out = event.xcreatewindow;
        out.parent = in.parent;
        out.window = in.window;
        out.x = in.x;
        out.y = in.y;
        out.width = in.width;
        out.height = in.height;
        out.border_width = in.border_width;
        out.override_redirect = in.override_redirect ? True : False;
        return true;
    }
    case DestroyNotify: {
        const auto& in = reinterpret_cast<const xcb_destroy_notify_event_t&>(raw);
        event.xdestroywindow.event = in.event;
        event.xdestroywindow.window = in.window;
        return true;
    }
    case UnmapNotify: {
        const auto& in = reinterpret_cast<const xcb_unmap_notify_event_t&>(raw);
        event.xunmap.event = in.event;
        event.xunmap.window = in.window;
        event.xunmap.from_configure = in.from_configure ? True : False;
        return true;
    }
    case MapNotify: {
        const auto& in = reinterpret_cast<const xcb_map_notify_event_t&>(raw);
        event.xmap.event = in.event;
        event.xmap.window = in.window;
        event.xmap.override_redirect = in.override_redirect ? True : False;
        return true;
    }
    case ReparentNotify: {
        const auto& in = reinterpret_cast<const xcb_reparent_notify_event_t&>(raw);
        XReparentEvent& out = event.xreparent;
        out.event = in.event;
        out.window = in.window;
        out.parent = in.parent;
        out.x = in.x;
        out.y = in.y;
        out.override_redirect = in.override_redirect ? True : False;
        return true;
    }
    case ConfigureNotify: {
        const auto& in = reinterpret_cast<const xcb_configure_notify_event_t&>(raw);
        XConfigureEvent& out = event.xconfigure;
        out.event = in.event;
        out.window = in.window;
        out.above = in.above_sibling;
        out.x = in.x;
        out.y = in.y;
        out.width = in.width;
        out.height = in.height;
        out.border_width = in.border_width;
        out.override_redirect = in.override_redirect ? True : False;
        return true;
    }
    case CirculateNotify: {
        const auto& in = reinterpret_cast<const xcb_circulate_notify_event_t&>(raw);
        event.xcirculate.event = in.event;
        event.xcirculate.window = in.window;
        event.xcirculate.place = in.place;
        return true;
    }
    case PropertyNotify: {
        const auto& in = reinterpret_cast<const xcb_property_notify_event_t&>(raw);
        event.xproperty.window = in.window;
        event.xproperty.atom = in.atom;
        event.xproperty.time = in.time;
        event.xproperty.state = in.state;
        return true;
    }
    case ClientMessage: {
        const auto& in = reinterpret_cast<const xcb_client_message_event_t&>(raw);
        XClientMessageEvent& out = event.xclient;
        out.window = in.window;
        out.message_type = in.type;
        out.format = in.format;
        // Xlib widens the values of each format with their sign.
        if (in.format == 8) {
            std::memcpy(out.data.b, in.data.data8, sizeof out.data.b);
        } else if (in.format == 16) {
            for (int i = 0; i < 10; ++i)
                out.data.s[i] = static_cast<short>(static_cast<std::int16_t>(in.data.data16[i]));
        } else {
            for (int i = 0; i < 5; ++i)
                out.data.l[i] = static_cast<long>(static_cast<std::int32_t>(in.data.data32[i]));
        }
        return true;
    }
    default:
        return false;
    }
}

}

XEventReader::XEventReader(::Display* display)
    : m_display(display)
    , m_xcb(XGetXCBConnection(display))
{
    XSetEventQueueOwner(display, XCBOwnsEventQueue);
}

XEventReader::~XEventReader()
{
    for (void* raw : m_collected)
        std::free(raw);
}

unsigned long XEventReader::WidenSerial(::Display* display, std::uint32_t sequence)
{
    // The request counter has run on at most a little past the request
    // concerned: the closest earlier number with the same low bits.
    unsigned long next = NextRequest(display);
    unsigned long widened = (next & ~0xFFFFFFFFUL) | sequence;
    if (widened > next && widened >= (1UL << 32))
        widened -= 1UL << 32;
    return widened;
}

void XEventReader::RecordError(const xcb_generic_error_t& error)
{
    XLockDisplay(m_display);
    unsigned long serial = WidenSerial(m_display, error.full_sequence);
    XUnlockDisplay(m_display);
    XErrorTrap::Record(m_display, serial, error.error_code);
}

void* XEventReader::NextRaw()
{
    if (!m_collected.empty()) {
        void* raw = m_collected.front();
        m_collected.pop_front();
        return raw;
    }
    return xcb_poll_for_event(m_xcb);
}

void XEventReader::DeliverReplies()
{
    while (!m_replies.empty()) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (!xcb_poll_for_reply(m_xcb, m_replies.front().sequence, &reply, &error))
            return;
        // The handler may await further replies.
        ReplyHandler handler = std::move(m_replies.front().handler);
        m_replies.pop_front();
        handler(reply, error);
        std::free(reply);
        std::free(error);
    }
}

bool XEventReader::Next(XEvent& event)
{
    while (true) {
        DeliverReplies();
        auto* raw = static_cast<xcb_generic_event_t*>(NextRaw());
        if (!raw)
            return false;
        bool wanted = false;
        if (raw->response_type == 0)
            RecordError(*reinterpret_cast<const xcb_generic_error_t*>(raw));
        else
            wanted = ToXEvent(m_display, *raw, event);
        std::free(raw);
        if (wanted)
            return true;
    }
}

void XEventReader::AwaitReply(unsigned int sequence, ReplyHandler handler)
{
    m_replies.push_back(AwaitedReply { sequence, std::move(handler) });
}

void XEventReader::CollectQueued()
{
    while (auto* raw = xcb_poll_for_queued_event(m_xcb)) {
        if (raw->response_type == 0) {
            RecordError(*reinterpret_cast<const xcb_generic_error_t*>(raw));
            std::free(raw);
        } else {
            m_collected.push_back(raw);
        }
    }
}

bool XEventReader::Broken() const
{
    return xcb_connection_has_error(m_xcb) != 0;
}

void XEventReader::BeginSleep()
{
    m_sleeping.store(true);
}

bool XEventReader::HasWaiting()
{
    if (!m_collected.empty())
        return true;
    if (!m_replies.empty()) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // May read the socket once more; what that brings is looked at
        // below.
        if (xcb_poll_for_reply(m_xcb, m_replies.front().sequence, &reply, &error)) {
            ReplyHandler handler = std::move(m_replies.front().handler);
            m_replies.pop_front();
            handler(reply, error);
            std::free(reply);
            std::free(error);
            return true;
        }
    }
    if (auto* raw = xcb_poll_for_queued_event(m_xcb)) {
        m_collected.push_back(raw);
        return true;
    }
    return false;
}

void XEventReader::EndSleep()
{
    m_sleeping.store(false);
}

void XEventReader::OtherThreadTalked()
{
    if (m_sleeping.load())
        m_wake.Signal();
}

}

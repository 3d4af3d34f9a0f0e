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
    // The last request the server had taken when it made the event, as XCB
    // counts them.
    event.xany.serial = raw.full_sequence;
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
    case KeyPress:
    case KeyRelease: {
        const auto& in = reinterpret_cast<const xcb_key_press_event_t&>(raw);
        XKeyEvent& out = event.xkey;
        out.window = in.event;
        out.root = in.root;
        out.subwindow = in.child;
        out.time = in.time;
        out.x = in.event_x;
        out.y = in.event_y;
        out.x_root = in.root_x;
        out.y_root = in.root_y;
        out.state = in.state;
        out.keycode = in.detail;
        out.same_screen = in.same_screen ? True : False;
        return true;
    }
    case MotionNotify: {
        const auto& in = reinterpret_cast<const xcb_motion_notify_event_t&>(raw);
        XMotionEvent& out = event.xmotion;
        out.window = in.event;
        out.root = in.root;
        out.subwindow = in.child;
        out.time = in.time;
        out.x = in.event_x;
        out.y = in.event_y;
        out.x_root = in.root_x;
        out.y_root = in.root_y;
        out.state = in.state;
        out.is_hint = static_cast<char>(in.detail);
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
    for (AwaitedReply& awaited : m_replies) {
        std::free(awaited.reply);
        std::free(awaited.error);
    }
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
    std::lock_guard lock(m_mutex);
    if (!m_collected.empty()) {
        void* raw = m_collected.front();
        m_collected.pop_front();
        return raw;
    }
    return xcb_poll_for_event(m_xcb);
}

bool XEventReader::TakeReply(AwaitedReply& awaited)
{
    if (awaited.came)
        return true;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(m_xcb, awaited.sequence, &reply, &error))
        return false;
    awaited.came = true;
    awaited.reply = reply;
    awaited.error = error;
    return true;
}

bool XEventReader::MoveQueued()
{
    bool moved = false;
    while (auto* raw = xcb_poll_for_queued_event(m_xcb)) {
        m_collected.push_back(raw);
        moved = true;
    }
    return moved;
}

bool XEventReader::DeliverReply()
{
    AwaitedReply awaited;
    {
        std::lock_guard lock(m_mutex);
        if (m_replies.empty() || !TakeReply(m_replies.front()))
            return false;
        awaited = std::move(m_replies.front());
        m_replies.pop_front();
    }
    // Outside the lock: the handler may await further replies.
    awaited.handler(awaited.reply, awaited.error);
    std::free(awaited.reply);
    std::free(awaited.error);
    return true;
}

bool XEventReader::Next(XEvent& event)
{
    while (true) {
        while (DeliverReply()) {}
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

bool XEventReader::TakeQueued(int type, ::Window window, XEvent& event)
{
    void* taken = nullptr;
    {
        std::lock_guard lock(m_mutex);
        MoveQueued();
        for (auto it = m_collected.begin(); it != m_collected.end(); ++it) {
            const auto& raw = *static_cast<const xcb_generic_event_t*>(*it);
            if ((raw.response_type & 0x7F) != type || !ToXEvent(m_display, raw, event) || event.xany.window != window)
                continue;
            taken = *it;
            m_collected.erase(it);
            break;
        }
    }
    std::free(taken);
    return taken != nullptr;
}

void XEventReader::AwaitReply(unsigned int sequence, ReplyHandler handler)
{
    std::lock_guard lock(m_mutex);
    AwaitedReply awaited;
    awaited.sequence = sequence;
    awaited.handler = std::move(handler);
    m_replies.push_back(std::move(awaited));
}

void XEventReader::CollectQueued()
{
    std::deque<void*> errors;
    {
        std::lock_guard lock(m_mutex);
        MoveQueued();
        // The errors leave the queue now; the events stay in it, in order.
        std::erase_if(m_collected, [&errors](void* raw) {
            if (static_cast<xcb_generic_event_t*>(raw)->response_type != 0)
                return false;
            errors.push_back(raw);
            return true;
        });
    }
    for (void* raw : errors) {
        RecordError(*static_cast<const xcb_generic_error_t*>(raw));
        std::free(raw);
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
    std::lock_guard lock(m_mutex);
    if (!m_collected.empty())
        return true;
    // May read the socket once more; what that brings is looked at below.
    if (!m_replies.empty() && TakeReply(m_replies.front()))
        return true;
    return MoveQueued();
}

void XEventReader::EndSleep()
{
    m_sleeping.store(false);
}

void XEventReader::OtherThreadTalked()
{
    bool moved = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_replies.empty() && !m_replies.front().came)
            moved = TakeReply(m_replies.front());
        moved = MoveQueued() || moved;
    }
    if (!moved || !m_sleeping.load())
        return;
    if (WakeEvent* wake = m_wake.load())
        wake->Signal();
}

}

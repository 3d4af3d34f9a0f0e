/*
 * Repeats one X client message over a connection that lives as long as the object.
 */
#include "RawClient.h"

#include <X11/Xlib.h>

#include <stdexcept>

RawClient::RawClient()
    : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        throw std::runtime_error("cannot open the X display");
}

RawClient::~RawClient()
{
    XCloseDisplay(m_display);
}

void RawClient::Send(unsigned long target, const std::string& kind, const long (&values)[5], long count)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(m_display, kind.c_str(), False);
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = values[i];
    for (long i = 0; i < count; ++i)
        XSendEvent(m_display, target, False, NoEventMask, &event);
    // XSendEvent only queues requests in Xlib's buffer; the sync flushes them and waits until the
    // server has processed them all.
    XSync(m_display, False);
}

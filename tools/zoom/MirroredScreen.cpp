/*
 * Follows an X server's screen over a connection of its own: damage reports are merged into one
 * box, whose pixels can then be fetched, and pointer input goes out the same way. TakeChanges()
 * clears the server's damage before it returns, so a change made during a later Grab() is reported
 * anew and not lost.
 */
#include "MirroredScreen.h"

#include <X11/extensions/XTest.h>

#include <algorithm>

namespace zoom {

std::unique_ptr<MirroredScreen> MirroredScreen::Open(const std::string& display_name)
{
    ::Display* display = XOpenDisplay(display_name.c_str());
    if (!display)
        return nullptr;
    // The server assigns extension event numbers at run time; this becomes the base to which
    // TakeChanges() adds XDamageNotify.
    int damage_event = 0;
    int damage_error = 0;
    int test_event = 0;
    int test_error = 0;
    int major = 0;
    int minor = 0;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)
        || !XTestQueryExtension(display, &test_event, &test_error, &major, &minor)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<MirroredScreen>(new MirroredScreen(display, damage_event));
}

MirroredScreen::MirroredScreen(::Display* display, int damage_event)
    : m_display(display)
    , m_damage_event(damage_event)
{
    ::Window root = DefaultRootWindow(display);
    m_width = DisplayWidth(display, DefaultScreen(display));
    m_height = DisplayHeight(display, DefaultScreen(display));
    // A report whenever the box around what changed grows; taking the
    // changes starts the box afresh.
    m_damage = XDamageCreate(display, root, XDamageReportBoundingBox);
    // Waits until the server has handled the request, so changes are being tracked once Open()
    // returns.
    XSync(display, False);
}

MirroredScreen::~MirroredScreen()
{
    XCloseDisplay(m_display);
}

void MirroredScreen::TakeChanges(std::optional<Area>& changed)
{
    changed.reset();
    // The box starts inside out, so the first report sets all four sides. On a screen 800 wide,
    // left is 800 and right 0; reports at x 10, width 20 and x 100, width 50 make them 10 and 150.
    int left = m_width;
    int top = m_height;
    int right = 0;
    int bottom = 0;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != m_damage_event + XDamageNotify)
            continue;
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        left = std::min(left, static_cast<int>(damage.area.x));
        top = std::min(top, static_cast<int>(damage.area.y));
        right = std::max(right, damage.area.x + damage.area.width);
        bottom = std::max(bottom, damage.area.y + damage.area.height);
    }
    // Still inside out: no report with an area came, and the server's damage is left as it is.
    if (right <= left || bottom <= top)
        return;
    // None for both regions clears all of the damage. Without this the old box would stay, and a
    // new change inside it would bring no report.
    XDamageSubtract(m_display, m_damage, None, None);
    // Cut to the screen, because XGetImage fails on an area that reaches beyond it.
    changed = Area { left, top, std::min(right, m_width) - left, std::min(bottom, m_height) - top };
}

XImage* MirroredScreen::Grab(const Area& area) const
{
    // The image is the caller's, to be freed with XDestroyImage.
    return XGetImage(m_display, DefaultRootWindow(m_display), area.x, area.y, static_cast<unsigned>(area.width),
        static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
}

void MirroredScreen::MovePointer(int x, int y) const
{
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
    // Without the flush the request could wait in Xlib's buffer until some later call sends it.
    XFlush(m_display);
}

void MirroredScreen::Button(unsigned button, bool pressed) const
{
    XTestFakeButtonEvent(m_display, button, pressed ? True : False, CurrentTime);
    XFlush(m_display);
}

}

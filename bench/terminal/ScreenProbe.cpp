/*
 * Reads single pixels from the root window over the connection opened at construction, and polls
 * them against a steady-clock deadline to tell when a colour appears or goes.
 */
#include "ScreenProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>
#include <thread>
#include <unistd.h>

ScreenProbe::ScreenProbe()
    : m_display(XOpenDisplay(nullptr))
{
    // Throwing here skips the destructor, so XCloseDisplay never gets a null display.
    if (!m_display)
        throw std::runtime_error("cannot open the X display");
}

ScreenProbe::ScreenProbe(const std::string& display)
    : m_display(XOpenDisplay(display.c_str()))
{
    if (!m_display)
        throw std::runtime_error("cannot open the X display " + display);
}

ScreenProbe::~ScreenProbe()
{
    XCloseDisplay(m_display);
}

std::uint32_t ScreenProbe::Pixel(int x, int y) const
{
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    // The mask drops the bits above the 24 of colour: 0xFF3C5A78 compares equal to 0x3C5A78.
    std::uint32_t pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0x00FFFFFF;
    XDestroyImage(image);
    return pixel;
}

bool ScreenProbe::WaitForPixel(
    int x, int y, std::uint32_t colour, std::chrono::milliseconds timeout, Clock::time_point& seen) const
{
    const Clock::time_point until = Clock::now() + timeout;
    while (Clock::now() < until) {
        if (Pixel(x, y) == colour) {
            // Taken after the read, so it includes the server's round trip; on a timeout `seen`
            // stays untouched.
            seen = Clock::now();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

bool ScreenProbe::WaitForOtherPixel(int x, int y, std::uint32_t colour, std::chrono::milliseconds timeout) const
{
    const Clock::time_point until = Clock::now() + timeout;
    while (Clock::now() < until) {
        if (Pixel(x, y) != colour)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

int ScreenProbe::RunBareClient(std::uint32_t colour)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    // The server paints the background itself, so the client handles no Expose events.
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 480, 0, 0, colour);
    XMapRaised(display, window);
    // Xlib buffers requests; without the flush the window would not appear while pause() blocks.
    XFlush(display);
    pause();
    return 0;
}

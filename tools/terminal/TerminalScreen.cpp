/*
 * Turns presses, releases and taps into pointer input on the X server, and reads the screen or one
 * window back as a picture. Press() and Release() join the display through a shared helper, which
 * Tap() goes without. SaveScreenshot() writes what Capture() returns, so Capture()'s errors pass
 * through it.
 */
#include "TerminalScreen.h"

#include "Failures.h"
#include "TerminalDisplay.h"

#include "platform/picture/PngCodec.h"
#include "platform/x11/X11Display.h"

namespace terminal {

namespace {

void Pointer(POINT point, bool pressed)
{
    TerminalDisplay::Require();
    if (!ce::X11Display::FakePointer(point.x, point.y, pressed))
        throw Failure("the X server offers no pointer input (XTEST extension missing)");
}

}

void TerminalScreen::Press(POINT point)
{
    Pointer(point, true);
}

void TerminalScreen::Release(POINT point)
{
    Pointer(point, false);
}

void TerminalScreen::Tap(POINT point)
{
    // Only the input goes to the server: a tap needs no windows of its own.
    std::optional<bool> tapped = ce::X11Display::FakeTap(point.x, point.y);
    // No value means that no display could be opened, and false that the server refused the input;
    // the first must be ruled out before the value is read.
    if (!tapped)
        throw Failure("cannot open the X display (is DISPLAY set and the server running?)");
    if (!*tapped)
        throw Failure("the X server offers no pointer input (XTEST extension missing)");
}

ce::Surface TerminalScreen::Capture(const std::optional<std::string>& title)
{
    // A null handle stands for the whole screen. It cannot come from a failed search, since Find()
    // throws then.
    HWND hwnd = title ? TerminalDisplay::Find(std::nullopt, title) : nullptr;
    TerminalDisplay::Require();
    std::optional<ce::Surface> picture = ce::X11Display::Capture(hwnd);
    if (!picture)
        throw Failure(title ? "the window titled \"" + *title + "\" is not on the screen" : "cannot read the screen");
    return std::move(*picture);
}

void TerminalScreen::SaveScreenshot(const std::string& path, const std::optional<std::string>& title)
{
    if (!ce::PngCodec::Write(Capture(title), path))
        throw Failure("cannot write \"" + path + "\"");
}

}

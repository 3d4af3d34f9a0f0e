#include "platform/x11/X11Display.h"

#include "platform/x11/X11Backend.h"
#include "platform/x11/X11SplitDisplay.h"
#include "platform/x11/X11Tools.h"

#include <cstdlib>

namespace ce {

namespace {

// The backend on the terminal's X server: the installed one, or the
// terminal's side of a split display.
X11Backend* TerminalBackend()
{
    if (X11Backend* backend = X11Backend::Installed())
        return backend;
    X11SplitDisplay* split = X11SplitDisplay::Installed();
    return split ? &split->Terminal() : nullptr;
}

}

bool X11Display::InstallIfAvailable()
{
    const char* name = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset.
    if (!name || !*name)
        return false;
    auto backend = X11Backend::Open(name);
    if (!backend)
        return false;
    Display::Install(std::move(backend));
    return true;
}

bool X11Display::InstallBeside(const std::string& terminal, const std::string& own)
{
    auto display = X11SplitDisplay::Open(terminal, own);
    if (!display)
        return false;
    Display::Install(std::move(display));
    return true;
}

bool X11Display::Installed()
{
    return TerminalBackend() != nullptr;
}

std::optional<X11Display::WindowInfo> X11Display::Describe(HWND hwnd)
{
    X11Backend* backend = TerminalBackend();
    return backend ? backend->Tools().Describe(hwnd) : std::nullopt;
}

bool X11Display::FakePointer(int x, int y, bool pressed)
{
    X11Backend* backend = TerminalBackend();
    return backend && backend->Tools().FakePointer(x, y, pressed);
}

std::optional<bool> X11Display::FakeTap(int x, int y)
{
    if (X11Backend* backend = TerminalBackend())
        return backend->Tools().FakeTap(x, y);
    return X11Tools::FakeTapOnce(x, y);
}

std::optional<Surface> X11Display::Capture(HWND hwnd)
{
    X11Backend* backend = TerminalBackend();
    return backend ? backend->Tools().Capture(hwnd) : std::nullopt;
}

}

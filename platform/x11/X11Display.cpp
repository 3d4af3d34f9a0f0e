/*
 * Puts the X11 backend in place as the program's display if one can be opened, and hands the
 * tools' requests to it. Each request looks up the installed backend again and, without one, comes
 * back empty or false.
 */
#include "platform/x11/X11Display.h"

#include "platform/x11/X11Backend.h"
#include "platform/x11/X11Tools.h"

#include <cstdlib>

namespace ce {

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

bool X11Display::Installed()
{
    return X11Backend::Installed() != nullptr;
}

std::optional<X11Display::WindowInfo> X11Display::Describe(HWND hwnd)
{
    X11Backend* backend = X11Backend::Installed();
    return backend ? backend->Tools().Describe(hwnd) : std::nullopt;
}

bool X11Display::FakePointer(int x, int y, bool pressed)
{
    X11Backend* backend = X11Backend::Installed();
    return backend && backend->Tools().FakePointer(x, y, pressed);
}

std::optional<Surface> X11Display::Capture(HWND hwnd)
{
    X11Backend* backend = X11Backend::Installed();
    return backend ? backend->Tools().Capture(hwnd) : std::nullopt;
}

}

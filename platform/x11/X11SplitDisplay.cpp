/*
 * Opens the terminal's display and a second one for this process's own windows, and divides the
 * backend's duties between them: the screen comes from the second, foreign windows from the first.
 * Both must open, or there is no split display.
 */
#include "platform/x11/X11SplitDisplay.h"

#include "platform/x11/X11Backend.h"
#include "platform/x11/X11DesktopScreen.h"

namespace ce {

std::unique_ptr<X11SplitDisplay> X11SplitDisplay::Open(const std::string& terminal, const std::string& own)
{
    auto terminal_backend = X11Backend::Open(terminal);
    if (!terminal_backend)
        return nullptr;
    // If this fails, terminal_backend goes out of scope and the terminal's display is given up
    // with it.
    auto own_screen = X11DesktopScreen::Open(own);
    if (!own_screen)
        return nullptr;
    // std::make_unique could not reach the private constructor.
    return std::unique_ptr<X11SplitDisplay>(new X11SplitDisplay(std::move(terminal_backend), std::move(own_screen)));
}

X11SplitDisplay* X11SplitDisplay::Installed()
{
    return dynamic_cast<X11SplitDisplay*>(&Display::Backend());
}

X11SplitDisplay::X11SplitDisplay(std::unique_ptr<X11Backend> terminal, std::unique_ptr<X11DesktopScreen> own)
    : m_terminal(std::move(terminal))
    , m_own(std::move(own))
{
}

// This process's windows go before the terminal's connection does.
X11SplitDisplay::~X11SplitDisplay()
{
    m_own.reset();
}

DisplayScreen& X11SplitDisplay::Screen()
{
    return *m_own;
}

ForeignWindows& X11SplitDisplay::Foreign()
{
    return m_terminal->Foreign();
}

}

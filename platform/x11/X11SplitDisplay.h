#pragma once

#include "platform/window/DisplayBackend.h"
#include "platform/window/NullDisplay.h"

#include <memory>
#include <string>

namespace ce {

class X11Backend;
class X11DesktopScreen;

// The display of a program that works on the terminal from beside its
// screen: the terminal's programs, their windows, the messages to them and
// the tools (X11Tools) on the terminal's X server, and this process's own
// windows on another server (X11DesktopScreen), such as the desktop that
// shows the terminal's screen in a window. Its windows stand apart from
// the terminal's, so which of them is in front is this process's own
// affair, and it shows no message box.
class X11SplitDisplay : public DisplayBackend {
public:
    // Null when either display cannot be opened.
    static std::unique_ptr<X11SplitDisplay> Open(const std::string& terminal, const std::string& own);
    // The installed split display, or null.
    static X11SplitDisplay* Installed();

    ~X11SplitDisplay() override;

    DisplayScreen& Screen() override;
    DisplayStacking& Stacking() override { return m_stacking; }
    ForeignWindows& Foreign() override;
    MessageBoxDisplay& MessageBoxes() override { return m_boxes; }
    bool OnScreen() const override { return true; }

    X11Backend& Terminal() { return *m_terminal; }

private:
    X11SplitDisplay(std::unique_ptr<X11Backend> terminal, std::unique_ptr<X11DesktopScreen> own);

    std::unique_ptr<X11Backend> m_terminal;
    std::unique_ptr<X11DesktopScreen> m_own;
    NullStacking m_stacking;
    NullMessageBoxes m_boxes;
};

}

#pragma once

#include "platform/window/WindowTypes.h"

#include <optional>
#include <vector>

namespace ce {

// Which window is in front: the stacking order of every program's
// top-level windows and the input focus among them. The window system
// follows it (Activation.cpp): a window of this process is raised only when
// asked to, and activation handed on when one goes may reach another
// program's window.
class DisplayStacking {
public:
    virtual ~DisplayStacking() = default;

    // A window of this process raised to the top of its band and made the
    // one taking input (SetForegroundWindow, ShowWindow); also when it is
    // the active window already, since another program's window may have
    // come above it meanwhile.
    virtual void WindowRaised(HWND hwnd) = 0;
    // A window of this process moved in the stacking order without taking
    // the input (SetWindowPos): into or out of the top-most band, and to the
    // top of its band (HWND_TOP), the bottom (HWND_BOTTOM) or just below
    // `insert_after`, a window of any program. A hidden window only changes
    // band; it is shown on top.
    virtual void WindowRestacked(HWND hwnd, bool topmost, HWND insert_after) = 0;
    // Input goes to `hwnd`, a window of this or another program, which
    // stays where it is in the stacking order: activation handed on.
    virtual void Focus(HWND hwnd) = 0;

    struct StackedWindow {
        HWND hwnd { nullptr };
        bool visible { false };
    };
    // The top-level windows of every program, top first; empty when the
    // display knows only this process's windows.
    virtual std::vector<StackedWindow> StackingOrder() = 0;
    // The window taking input, of any program; null when none does, no
    // value when the display cannot tell.
    virtual std::optional<HWND> Foreground() = 0;
};

}

#pragma once

#include "platform/window/DisplayScreen.h"
#include "platform/window/DisplayStacking.h"
#include "platform/window/ForeignWindows.h"
#include "platform/window/MessageBoxDisplay.h"

#include <memory>

namespace ce {

// What the window system asks of a display, in four parts: this
// process's windows on the screen, which window of which program is in
// front, the windows of other processes, and message boxes. The null display (NullDisplay) keeps everything inside
// the process, for unit tests and headless runs; an X11 display joins the
// processes of a terminal.
class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    virtual DisplayScreen& Screen() = 0;
    virtual DisplayStacking& Stacking() = 0;
    virtual ForeignWindows& Foreign() = 0;
    virtual MessageBoxDisplay& MessageBoxes() = 0;
    // Whether windows are shown on a screen, where they will soon be
    // painted.
    virtual bool OnScreen() const = 0;
};

// The display in use; the null display until another is installed.
class Display {
public:
    static DisplayBackend& Backend();
    static void Install(std::unique_ptr<DisplayBackend> backend);

    static DisplayScreen& Screen() { return Backend().Screen(); }
    static DisplayStacking& Stacking() { return Backend().Stacking(); }
    static ForeignWindows& Foreign() { return Backend().Foreign(); }
    static MessageBoxDisplay& MessageBoxes() { return Backend().MessageBoxes(); }
    static bool OnScreen() { return Backend().OnScreen(); }
};

}

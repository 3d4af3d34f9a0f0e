#pragma once

#include "platform/gdi/Surface.h"
#include "platform/window/WindowTypes.h"

#include <optional>
#include <string>

namespace terminal {

// The terminal's touch screen as a person's finger and eyes meet it:
// pointer input through the terminal's X server, and pictures of what it
// shows.
class TerminalScreen {
public:
    // At a point of the screen; Failure when the server takes no pointer
    // input.
    static void Press(POINT point);
    static void Release(POINT point);
    static void Tap(POINT point);

    // The screen, or the window with that title; NotFound when there is no
    // such window, Failure when it cannot be read.
    static ce::Surface Capture(const std::optional<std::string>& title = std::nullopt);
    // The same as a PNG file; Failure when it cannot be written.
    static void SaveScreenshot(const std::string& path, const std::optional<std::string>& title = std::nullopt);
};

}

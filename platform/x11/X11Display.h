#pragma once

#include "platform/core/WideString.h"
#include "platform/gdi/Surface.h"
#include "platform/window/WindowTypes.h"

#include <optional>
#include <string>

namespace ce {

// How a program joins the terminal's X display, and what the terminal's
// tools ask of it beyond the window API. The X11 backend behind it keeps
// Xlib to itself.
class X11Display {
public:
    // Opens the display named by DISPLAY and installs it: top-level windows
    // become X windows that other programs find and send to. False, and the
    // program keeps its windows to itself, when there is none.
    static bool InstallIfAvailable();
    // Joins the terminal's display `terminal` for everything that concerns
    // the terminal's programs (finding, posting, sending, the tools below)
    // and shows this process's own windows on another X server, `own`: a
    // program beside the terminal's screen, such as its control panel on
    // the desktop. False when either cannot be opened.
    static bool InstallBeside(const std::string& terminal, const std::string& own);
    static bool Installed();

    struct WindowInfo {
        HWND hwnd { nullptr };
        WString class_name;
        WString title;
        DWORD pid { 0 };
        bool visible { false };
        RECT rect {};
        // A message box: its text and type.
        WString box_text;
        UINT box_type { 0 };
    };
    // A window of a program of the terminal, as the server knows it.
    static std::optional<WindowInfo> Describe(HWND hwnd);
    // Pointer input through the server, as a finger gives it: moves to the
    // point of the screen and presses or releases.
    static bool FakePointer(int x, int y, bool pressed);
    // A press and a release at the point, in one go: false when the server
    // offers no such input, none when there is no display. Without an
    // installed display only a connection for the input is opened: a tool
    // that taps needs no windows.
    static std::optional<bool> FakeTap(int x, int y);
    // The screen (null window), or one window on it, as the server shows it.
    static std::optional<Surface> Capture(HWND hwnd);
};

}

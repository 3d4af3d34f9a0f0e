#pragma once

#include "platform/core/WideString.h"
#include "platform/gdi/Surface.h"
#include "platform/window/WindowTypes.h"

namespace ce {

// This process's windows on the screen: the numbers they go by, their
// life and place, what is presented in them, and the input that comes
// back as messages. Which of them is in front is DisplayStacking's.
class DisplayScreen {
public:
    virtual ~DisplayScreen() = default;

    // A number for a new window. Top-level windows get numbers that are the
    // same in every process of the terminal.
    virtual HWND NewWindowHandle(bool top_level) = 0;

    struct WindowDescription {
        WString class_name;
        WString title;
        DWORD style { 0 };
        DWORD ex_style { 0 };
        RECT rect {};
    };
    virtual void WindowCreated(HWND hwnd, const WindowDescription& description) = 0;
    virtual void WindowDestroyed(HWND hwnd) = 0;
    virtual void WindowShown(HWND hwnd, bool visible) = 0;
    virtual void WindowMoved(HWND hwnd, const RECT& rect) = 0;
    virtual void WindowTextChanged(HWND hwnd, WStringView title) = 0;

    // The window's surface changed inside `dirty` (client coordinates).
    // Called on the thread that painted; a display that talks to its
    // server from one thread hands the work over to it.
    virtual void Present(HWND hwnd, const Surface& surface, const RECT& dirty) = 0;
    virtual SIZE ScreenSize() = 0;

    // A descriptor that becomes readable when display events wait for the
    // calling thread (-1: none); the message loop polls it beside its own
    // queue and then calls Pump to turn the events into messages. Every
    // thread that retrieves messages calls both; a display answers only on
    // its own thread.
    virtual int EventFd() = 0;
    virtual void Pump() = 0;
};

}

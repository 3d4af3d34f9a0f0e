#pragma once

#include "platform/core/WideString.h"
#include "platform/gdi/Surface.h"
#include "platform/window/WindowTypes.h"

#include <memory>
#include <optional>

namespace ce {

// What the window system asks of a display: numbers for windows, the
// screen that window surfaces are presented on, and the windows of other
// processes. The null display (NullDisplay) keeps everything inside the
// process, for unit tests and headless runs; an X11 display joins the
// processes of a terminal.
class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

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
    // Raised to the top of its band and made the one taking input; also
    // when it is the active window already, since another program's window
    // may have come above it meanwhile.
    virtual void WindowRaised(HWND hwnd) = 0;
    virtual void WindowMoved(HWND hwnd, const RECT& rect) = 0;
    virtual void WindowTextChanged(HWND hwnd, WStringView title) = 0;

    // The window's surface changed inside `dirty` (client coordinates).
    // Called on the thread that painted; a backend that talks to its
    // display from one thread hands the work over to it.
    virtual void Present(HWND hwnd, const Surface& surface, const RECT& dirty) = 0;
    virtual SIZE ScreenSize() = 0;

    // Windows of other processes. A null class or title matches any.
    virtual HWND FindForeignWindow(std::optional<WStringView> class_name, std::optional<WStringView> title) = 0;
    virtual bool IsForeignWindow(HWND hwnd) = 0;
    virtual bool PostToForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Waits at most `timeout_ms` (device time) for the reply, handling the
    // messages sent to this thread meanwhile; false on failure or time-out
    // with the last error set.
    virtual bool SendToForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout_ms,
        LRESULT* result) = 0;
    // A send that does not wait for the other process.
    virtual bool NotifyForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void BroadcastToForeign(UINT message, WPARAM wParam, LPARAM lParam, bool send) = 0;
    virtual bool SetForeignForeground(HWND hwnd) = 0;
    // ShowWindow on another process's window; the result is whether it was
    // visible before.
    virtual bool ShowForeignWindow(HWND hwnd, int command) = 0;

    // A real message box for the modal loop of MessageBoxW, shown when no
    // test policy answers; the display answers it with
    // MessageBoxPolicy::Answer(id, ...). False without a display: the
    // headless default answers.
    virtual bool ShowMessageBox(int id, HWND owner, WStringView caption, WStringView text, UINT type) = 0;
    virtual void HideMessageBox(int id) = 0;

    // A descriptor that becomes readable when display events wait for the
    // calling thread (-1: none); the message loop polls it beside its own
    // queue and then calls Pump to turn the events into messages. Every
    // thread that retrieves messages calls both; a backend answers only on
    // its display thread.
    virtual int EventFd() = 0;
    virtual void Pump() = 0;
};

// The display in use; the null display until another is installed.
class Display {
public:
    static DisplayBackend& Backend();
    static void Install(std::unique_ptr<DisplayBackend> backend);
};

}

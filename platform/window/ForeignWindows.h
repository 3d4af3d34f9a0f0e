#pragma once

#include "platform/core/WideString.h"
#include "platform/window/WindowTypes.h"

#include <optional>

namespace ce {

// The windows of the terminal's other programs, and the messages this
// process sends them. What they send back arrives through the entry points
// of ForeignMessages.h.
class ForeignWindows {
public:
    virtual ~ForeignWindows() = default;

    // A null class or title matches any.
    virtual HWND Find(std::optional<WStringView> class_name, std::optional<WStringView> title) = 0;
    virtual bool Contains(HWND hwnd) = 0;

    virtual bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Waits at most `timeout_ms` (device time) for the reply, handling the
    // messages sent to this thread meanwhile; false on failure or time-out
    // with the last error set.
    virtual bool Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout_ms, LRESULT* result) = 0;
    // A send that does not wait for the other process.
    virtual bool Notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void Broadcast(UINT message, WPARAM wParam, LPARAM lParam, bool send) = 0;

    virtual bool SetForeground(HWND hwnd) = 0;
    // ShowWindow on the window; the result is whether it was visible
    // before.
    virtual bool Show(HWND hwnd, int command) = 0;
};

}

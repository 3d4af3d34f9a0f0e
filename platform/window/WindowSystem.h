#pragma once

#include "platform/window/MessageSource.h"
#include "platform/window/Window.h"

#include <memory>
#include <optional>

namespace ce {

// Operations shared by the parts of the window API.

// A send to another process gives up after this long rather than hang the
// caller for ever on a program that does not answer.
constexpr DWORD kForeignSendTimeout = 5000;

// A window of this process, or null.
std::shared_ptr<Window> LocalWindow(HWND hwnd);

// The window's procedure as it is now (it can be replaced at any time).
WNDPROC ProcedureOf(const std::shared_ptr<Window>& window);

// Sends to a window of this process: a direct call on its own thread, else
// queued to its thread and waited for, handling what is sent to this thread
// meanwhile. No value when the send failed or timed out (last error set).
// SMTO_BLOCK: nothing sent to this thread is handled meanwhile;
// SMTO_ABORTIFHUNG: a hung receiver fails at once.
std::optional<LRESULT> SendToLocal(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam,
    MessageSource source, DWORD timeout_ms, UINT flags = SMTO_NORMAL);

// A send from this process that waits as long as it takes; 0 for a
// window that is gone.
LRESULT SendInProcess(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Copies a window text into a caller's buffer of `max_count` characters,
// always terminated; returns the characters copied.
int CopyWindowText(const WString& text, LPWSTR out, int max_count);

// Queues a notification for another thread, or calls at once on this one.
bool NotifyLocal(
    const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam, MessageSource source);

bool PostToLocal(
    const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam, MessageSource source);

// Input the system delivers to a window of this process (taps, presses):
// posted past the queue's quota.
bool PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Messages whose lParam points into the sender's memory: they are only
// ever sent, never posted.
bool CarriesPointer(UINT message);

// How a window comes to be the active one.
enum class ActivationCause {
    // SetForegroundWindow or ShowWindow of it: raised to the top of its
    // band.
    Asked,
    // Handed on when the active window went: it stays where it is in the
    // stacking order, and takes the input.
    HandedOn,
    // The display's foreground moved to it (another program handed
    // activation on): the display knows already.
    Followed,
};

// Makes `hwnd` the active window: the old one is told it lost activation,
// the new one that it gained it (its default handling takes the focus).
// A window of this process never comes above another program's unless
// asked.
void ActivateWindow(HWND hwnd, ActivationCause cause);
// Another program's window `front` (or none) took the foreground: the
// active window of this process, if any, loses activation, then the focus.
void DeactivateFor(HWND front);
// After `hwnd` was hidden or destroyed while active: activation goes to the
// next window in the system's order, which may be another program's.
void ActivateNextAfter(HWND hwnd);
// The display's foreground changed: the process's active window follows
// what is really in front.
void FollowForeground();

// Presents what changed in a window's surface.
void PresentWindow(HWND hwnd, const RECT& dirty);

}

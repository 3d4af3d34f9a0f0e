#pragma once

// How a display backend hands this process the messages that other
// processes post and send to its windows. Such messages are marked as
// coming from outside (ce::MessageSourceOf), so that handlers never read
// memory through their values. Tests use the same entry points to play
// the other programs of the terminal.

#include "platform/window/SentMessage.h"
#include "platform/window/WindowTypes.h"

#include <functional>
#include <memory>
#include <vector>

namespace ce {

// Queues a posted message from another process. Fails for a window that is
// not in this process, and for messages that carry pointers (WM_COPYDATA
// must be sent).
bool PostFromOutside(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Delivers a message sent by another process and waits for its result at
// most `timeout_ms` (INFINITE: no limit). For WM_COPYDATA the backend has
// copied the record and its bytes into this process; lParam points at that
// copy for the length of the call.
bool SendFromOutside(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout_ms, LRESULT* result);

// Queues a message sent by another process without waiting: `done` gets
// the result on the receiving thread once the window procedure has
// answered (0 when the window or its thread went first). A display
// thread uses this, since it must never wait for a window procedure.
// Messages that carry pointers are refused: their values came from outside.
std::shared_ptr<SentMessage> QueueSendFromOutside(
    HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::function<void(LRESULT)> done);

// The same for WM_COPYDATA: the record and a copy of its bytes live in
// this process until the receiver has answered.
std::shared_ptr<SentMessage> QueueCopyDataFromOutside(
    HWND hwnd, WPARAM sender, ULONG_PTR kind, std::vector<BYTE> bytes, std::function<void(LRESULT)> done);

// Takes back a queued send that nobody has picked up yet (its sender gave
// up); false when the receiver has it already.
bool WithdrawFromOutside(const std::shared_ptr<SentMessage>& sent);

// SendNotifyMessage from another process: queued ahead of posts, no reply.
bool NotifyFromOutside(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Runs `task` on the thread that owns the window, when it next looks at
// its messages (another process asked to show or activate the window).
bool RunOnWindowThread(HWND hwnd, std::function<void()> task);

// The input focus of the display moved to or from `hwnd`, a window of
// this process (another program took the foreground or handed it back):
// its thread brings the process's active window in line when it next
// looks at its messages.
bool ForegroundMoved(HWND hwnd);

// Handles the messages sent to the calling thread: a backend waiting for
// another process's reply calls this so that sends to it never deadlock.
void ProcessSentMessages();

// The name of a registered message (RegisterWindowMessageW), so that it can
// travel between processes by name; false for other numbers.
bool RegisteredMessageName(UINT message, WCHAR* name, int size);

}

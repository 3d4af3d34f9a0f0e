#pragma once

// How a display backend hands this process the messages that other
// processes post and send to its windows. Such messages are marked as
// coming from outside (ce::MessageCameFromOutside), so that handlers never
// read memory through their values. Tests use the same entry points to play
// the other programs of the terminal.

#include "platform/window/WindowTypes.h"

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

// Handles the messages sent to the calling thread: a backend waiting for
// another process's reply calls this so that sends to it never deadlock.
void ProcessSentMessages();

// The name of a registered message (RegisterWindowMessageW), so that it can
// travel between processes by name; false for other numbers.
bool RegisteredMessageName(UINT message, WCHAR* name, int size);

}

#pragma once

#include "platform/window/MessageSource.h"
#include "platform/window/WindowTypes.h"

namespace ce {

// What a window procedure call knows about the message it handles, kept on
// a per-thread stack while the procedure runs (sends nest).
struct MessageContext {
    MessageSource source { MessageSource::ThisProcess };
    // ISMEX_* flags: sent from another thread or process, and how.
    DWORD send_flags { ISMEX_NOSEND };
};

class Window;

// Calls the window procedure of `window` with the message, inside a
// context. Win32 gives up beyond 64 nested calls on one thread and
// returns 0 instead of overflowing the stack.
LRESULT CallProcedure(HWND hwnd, WNDPROC proc, UINT message, WPARAM wParam, LPARAM lParam,
    const MessageContext& context);

const MessageContext* CurrentMessageContext();

}

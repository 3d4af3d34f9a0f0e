#pragma once

#include "platform/window/MessageSource.h"
#include "platform/window/SentMessage.h"
#include "platform/window/WindowTypes.h"

#include <memory>

namespace ce {

// What a window procedure call knows about the message it handles, kept on
// a per-thread stack while the procedure runs (sends nest).
struct MessageContext {
    MessageSource source { MessageSource::ThisProcess };
    // ISMEX_* flags: sent from another thread or process, and how.
    DWORD send_flags { ISMEX_NOSEND };
    // The send being handled, when its sender waits on another thread:
    // ReplyMessage answers it early.
    std::shared_ptr<SentMessage> sent;
    // The message as delivered (filled in by CallProcedure): the source is
    // told for these values only.
    HWND hwnd { nullptr };
    UINT message { 0 };
    WPARAM wParam { 0 };
    LPARAM lParam { 0 };
};

// Calls a window procedure with the message, inside a context. Win32 gives up beyond 64 nested calls on one thread and
// returns 0 instead of overflowing the stack.
LRESULT CallProcedure(
    HWND hwnd, WNDPROC proc, UINT message, WPARAM wParam, LPARAM lParam, const MessageContext& context);

MessageContext* CurrentMessageContext();

}

/*
 * Takes messages from the calling thread's queue and hands them on to procedures. GetMessageW and
 * PeekMessageW go through Retrieve, which also records the message's time and place and feeds
 * removed messages to the key state; TranslateMessage asks for the state of Shift and Ctrl to turn
 * a key-down into a character message posted to the same queue. DispatchMessageW calls a timer
 * procedure directly, or the window procedure with a MessageContext. InSendMessage,
 * InSendMessageEx and ReplyMessage use the current context to tell a sent message from a retrieved
 * one.
 */
#include "platform/threads/ThreadApi.h"
#include "platform/window/KeyState.h"
#include "platform/window/MessageContext.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowSystem.h"

namespace {

// The time and place of the last message retrieved on this thread.
thread_local DWORD t_message_time = 0;
thread_local DWORD t_message_pos = 0;

}

using ce::LocalWindow;
using ce::MessageSource;

namespace {

BOOL Retrieve(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove, bool wait)
{
    if (!msg)
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    if (hwnd && !LocalWindow(hwnd))
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    if (!ce::MessageQueue::Current()->Take(*msg, hwnd, filterMin, filterMax, remove, wait))
        return FALSE;
    t_message_time = msg->time;
    // x goes in the low word and y in the high word: (100, 50) gives 0x00320064.
    t_message_pos = MAKELONG(static_cast<WORD>(msg->pt.x), static_cast<WORD>(msg->pt.y));
    // A message only peeked at can be retrieved again, so it must not change the key state yet.
    if (remove & PM_REMOVE)
        ce::KeyState::Note(*msg);
    return TRUE;
}

}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // -1 is not zero, so a loop that tests only for non-zero goes on after an error such as an
    // unknown window.
    if (!Retrieve(msg, hwnd, filterMin, filterMax, PM_REMOVE, true))
        return -1;
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMessage)
{
    return Retrieve(msg, hwnd, filterMin, filterMax, removeMessage, false);
}

BOOL WaitMessage()
{
    MSG msg;
    auto queue = ce::MessageQueue::Current();
    // The message stays queued for the next retrieval. Bypassing Retrieve leaves the recorded
    // time, position and key state unchanged.
    queue->Take(msg, nullptr, 0, 0, PM_NOREMOVE, true);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg)
        return 0;
    MessageSource source
        = (msg->lPrivate & MSGF_FROM_OTHER_PROCESS) ? MessageSource::OtherProcess : MessageSource::ThisProcess;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a timer procedure that this thread registered is called: a
        // posted WM_TIMER must not make the process jump to any address.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (source == MessageSource::ThisProcess
            && ce::MessageQueue::Current()->HasTimerProc(msg->hwnd, msg->wParam, proc)) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
            return 0;
        }
    }
    auto window = LocalWindow(msg->hwnd);
    // A window procedure runs only on its window's own thread. A timer message whose procedure was
    // not accepted above also comes here.
    if (!window || window->thread_id != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // There is no SentMessage in this context, so ReplyMessage returns FALSE while a dispatched
    // message is handled.
    ce::MessageContext context { source, ISMEX_NOSEND, nullptr };
    return ce::CallProcedure(msg->hwnd, ce::ProcedureOf(window), msg->message, msg->wParam, msg->lParam, context);
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    WPARAM key = msg->wParam;
    WCHAR character = 0;
    if (key >= 'A' && key <= 'Z')
        character = static_cast<WCHAR>(GetKeyState(VK_SHIFT) < 0 ? key : key + ('a' - 'A'));
    else if ((key >= '0' && key <= '9') || key == ' ')
        character = static_cast<WCHAR>(key);
    else if (key == 0x0D || key == 0x08 || key == 0x1B || key == 0x09)
        character = static_cast<WCHAR>(key);
    if (!character)
        return FALSE;
    // Ctrl+C: key 0x43 became 'c' (0x63) above, and 0x63 - 0x61 + 1 gives 3.
    if (GetKeyState(VK_CONTROL) < 0 && character >= u'a' && character <= u'z')
        character = static_cast<WCHAR>(character - u'a' + 1);
    UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    auto queue = ce::MessageQueue::Current();
    // lPrivate goes along so that a character made from another process's key message keeps its
    // origin mark when dispatched.
    queue->Post(MSG { msg->hwnd, message, character, msg->lParam, msg->time, msg->pt, msg->lPrivate });
    return TRUE;
}

BOOL InSendMessage()
{
    const ce::MessageContext* context = ce::CurrentMessageContext();
    return context && (context->send_flags & (ISMEX_SEND | ISMEX_NOTIFY)) ? TRUE : FALSE;
}

DWORD InSendMessageEx(LPVOID)
{
    const ce::MessageContext* context = ce::CurrentMessageContext();
    return context ? context->send_flags : ISMEX_NOSEND;
}

// Answers a send from another thread before the procedure returns, so that
// the sender goes on; the procedure's own result is then dropped.
BOOL ReplyMessage(LRESULT result)
{
    ce::MessageContext* context = ce::CurrentMessageContext();
    // A notification has no sender waiting, and a send that is already done cannot be answered
    // twice.
    if (!context || !context->sent || context->sent->notify || context->sent->done)
        return FALSE;
    context->sent->Complete(result);
    context->send_flags |= ISMEX_REPLIED;
    return TRUE;
}

DWORD GetMessagePos()
{
    return t_message_pos;
}

LONG GetMessageTime()
{
    return static_cast<LONG>(t_message_time);
}

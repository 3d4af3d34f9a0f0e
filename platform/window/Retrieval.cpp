/*
 * Implements the calls of a thread's message loop and the questions a window procedure asks about
 * the message it is handling. Retrieve takes a message from the current thread's queue for
 * GetMessageW and PeekMessageW, and keeps its time and place per thread for GetMessageTime and
 * GetMessagePos. TranslateMessage posts a character back to that queue, while DispatchMessageW
 * calls the window procedure with a MessageContext. InSendMessage, InSendMessageEx and
 * ReplyMessage work on the current context.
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
    // x goes in the low word and y in the high one, each cut to 16 bits: x = -5, y = 10 gives
    // 0x000AFFFB, so a reader must take the words as signed.
    t_message_pos = MAKELONG(static_cast<WORD>(msg->pt.x), static_cast<WORD>(msg->pt.y));
    // Only a removed message counts for the key state; one that is merely peeked at will be
    // retrieved again.
    if (remove & PM_REMOVE)
        ce::KeyState::Note(*msg);
    return TRUE;
}

}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // Every failure becomes -1, which is not FALSE, so a loop has to test for a result above 0 to
    // end on an error.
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
    // Leaves the message in the queue for the next retrieval. Going past Retrieve also keeps the
    // thread's last message time and place as they were.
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
        // A timer message that fails this test goes on to the window procedure like any other
        // message.
        if (source == MessageSource::ThisProcess
            && ce::MessageQueue::Current()->HasTimerProc(msg->hwnd, msg->wParam, proc)) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
            return 0;
        }
    }
    auto window = LocalWindow(msg->hwnd);
    // A window's procedure runs only on the thread that owns the window.
    if (!window || window->thread_id != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A dispatched message has no sender waiting, so InSendMessage answers FALSE while it is
    // handled.
    ce::MessageContext context { source, ISMEX_NOSEND, nullptr };
    return ce::CallProcedure(msg->hwnd, ce::ProcedureOf(window), msg->message, msg->wParam, msg->lParam, context);
}

namespace {

// What the keys that are no letter type, on the device's US keyboard
// layout: plain and with Shift.
struct KeyCharacters {
    WPARAM key;
    WCHAR plain;
    WCHAR shifted;
};
constexpr KeyCharacters kTypedCharacters[] = {
    { '0', u'0', u')' }, { '1', u'1', u'!' }, { '2', u'2', u'@' }, { '3', u'3', u'#' }, { '4', u'4', u'$' },
    { '5', u'5', u'%' }, { '6', u'6', u'^' }, { '7', u'7', u'&' }, { '8', u'8', u'*' }, { '9', u'9', u'(' },
    { VK_SPACE, u' ', u' ' }, { VK_RETURN, u'\r', u'\r' }, { VK_BACK, u'\b', u'\b' }, { VK_ESCAPE, 0x1B, 0x1B },
    { VK_TAB, u'\t', u'\t' }, { VK_OEM_1, u';', u':' }, { VK_OEM_PLUS, u'=', u'+' }, { VK_OEM_COMMA, u',', u'<' },
    { VK_OEM_MINUS, u'-', u'_' }, { VK_OEM_PERIOD, u'.', u'>' }, { VK_OEM_2, u'/', u'?' }, { VK_OEM_3, u'`', u'~' },
    { VK_OEM_4, u'[', u'{' }, { VK_OEM_5, u'\\', u'|' }, { VK_OEM_6, u']', u'}' }, { VK_OEM_7, u'\'', u'"' },
    { VK_MULTIPLY, u'*', u'*' }, { VK_ADD, u'+', u'+' }, { VK_SUBTRACT, u'-', u'-' }, { VK_DECIMAL, u'.', u'.' },
    { VK_DIVIDE, u'/', u'/' },
};

}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    WPARAM key = msg->wParam;
    // GetKeyState sets the top bit of its short for a key that is down, which makes the value
    // negative.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    WCHAR character = 0;
    // Letter key codes are the capitals: 'A' (65) without Shift becomes 65 + 32 = 97, 'a'.
    if (key >= 'A' && key <= 'Z')
        character = static_cast<WCHAR>(shift ? key : key + ('a' - 'A'));
    else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        character = static_cast<WCHAR>(u'0' + (key - VK_NUMPAD0));
    // The table shares no key with the letter and number pad ranges above, so it never overwrites
    // their result.
    for (const KeyCharacters& typed : kTypedCharacters) {
        if (typed.key == key)
            character = shift ? typed.shifted : typed.plain;
    }
    // Keys without a character, such as the arrows, post nothing.
    if (!character)
        return FALSE;
    // Ctrl with a letter gives a control character: 'c' becomes 99 - 97 + 1 = 3.
    if (GetKeyState(VK_CONTROL) < 0 && character >= u'a' && character <= u'z')
        character = static_cast<WCHAR>(character - u'a' + 1);
    UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    auto queue = ce::MessageQueue::Current();
    // lPrivate is carried over so that DispatchMessageW sees the same source for the character as
    // for its key.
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
    // Outside any window procedure there is no context, which counts as not being in a send.
    return context ? context->send_flags : ISMEX_NOSEND;
}

// Answers a send from another thread before the procedure returns, so that
// the sender goes on; the procedure's own result is then dropped.
BOOL ReplyMessage(LRESULT result)
{
    ce::MessageContext* context = ce::CurrentMessageContext();
    // A notification has nobody to answer, and a send can be answered only once: a second call
    // finds done set.
    if (!context || !context->sent || context->sent->notify || context->sent->done)
        return FALSE;
    context->sent->Complete(result);
    // Added to the flags rather than replacing them, so InSendMessage still answers TRUE after the
    // reply.
    context->send_flags |= ISMEX_REPLIED;
    return TRUE;
}

DWORD GetMessagePos()
{
    return t_message_pos;
}

LONG GetMessageTime()
{
    // Times above 0x7FFFFFFF come out negative; callers should compare differences, not the values
    // themselves.
    return static_cast<LONG>(t_message_time);
}

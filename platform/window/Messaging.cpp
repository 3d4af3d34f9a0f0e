#include "platform/core/Clock.h"
#include "platform/threads/Thread.h"
#include "platform/threads/ThreadApi.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/ForeignMessages.h"
#include "platform/window/KeyState.h"
#include "platform/window/MessageContext.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowSystem.h"

#include <limits>

namespace ce {

namespace {

// A send to another process gives up after this long rather than hang the
// caller for ever on a program that does not answer.
constexpr DWORD kForeignSendTimeout = 5000;

thread_local DWORD t_message_time = 0;
thread_local DWORD t_message_pos = 0;

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, MessageSource source)
{
    return MSG { hwnd, message, wParam, lParam, GetTickCount(), POINT { 0, 0 },
        source == MessageSource::OtherProcess ? MSGF_FROM_OTHER_PROCESS : 0u };
}

}

std::shared_ptr<Window> LocalWindow(HWND hwnd)
{
    if (!hwnd || hwnd == HWND_BROADCAST)
        return nullptr;
    auto window = WindowManager::Instance().Get(hwnd);
    return window;
}

bool CarriesPointer(UINT message)
{
    switch (message) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_COPYDATA:
        return true;
    default:
        return false;
    }
}

std::optional<LRESULT> SendToLocal(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam,
    LPARAM lParam, MessageSource source, DWORD timeout_ms)
{
    if (window->thread_id == CurrentThreadId()) {
        // Same thread: the procedure runs at once, inside this call.
        MessageContext context { source, source == MessageSource::OtherProcess ? ISMEX_SEND : ISMEX_NOSEND };
        return CallProcedure(window->hwnd, window->proc, message, wParam, lParam, context);
    }
    auto me = MessageQueue::Current();
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = window->hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->source = source;
    sent->sender = me;
    if (!window->queue || !window->queue->PushSent(sent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return std::nullopt;
    }
    Clock& clock = Clock::Instance();
    std::uint64_t deadline = timeout_ms == INFINITE ? std::numeric_limits<std::uint64_t>::max() : clock.Now() + timeout_ms;
    while (!sent->done) {
        // While waiting, only messages sent to this thread are handled, so
        // two threads sending to each other never deadlock.
        me->ProcessSent();
        if (sent->done)
            break;
        if (deadline != std::numeric_limits<std::uint64_t>::max() && clock.Now() >= deadline) {
            // Not picked up yet: taken back. Picked up: the late reply is
            // dropped when it comes.
            window->queue->Withdraw(sent);
            SetLastError(ERROR_TIMEOUT);
            return std::nullopt;
        }
        me->WaitForWake(deadline);
        ThreadStop::Check();
    }
    return sent->result.load();
}

bool NotifyLocal(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam,
    MessageSource source)
{
    if (window->thread_id == CurrentThreadId()) {
        MessageContext context { source, source == MessageSource::OtherProcess ? ISMEX_NOTIFY : ISMEX_NOSEND };
        CallProcedure(window->hwnd, window->proc, message, wParam, lParam, context);
        return true;
    }
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = window->hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->source = source;
    sent->notify = true;
    if (!window->queue || !window->queue->PushSent(sent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

bool PostToLocal(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam,
    MessageSource source)
{
    if (!window->queue || !window->queue->Post(MakeMsg(window->hwnd, message, wParam, lParam, source))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

bool PostFromOutside(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto window = LocalWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (CarriesPointer(message)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return false;
    }
    return PostToLocal(window, message, wParam, lParam, MessageSource::OtherProcess);
}

bool SendFromOutside(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout_ms, LRESULT* result)
{
    auto window = LocalWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    auto value = SendToLocal(window, message, wParam, lParam, MessageSource::OtherProcess, timeout_ms);
    if (result)
        *result = value.value_or(0);
    return value.has_value();
}

void ProcessSentMessages()
{
    MessageQueue::Current()->ProcessSent();
}

bool RegisteredMessageName(UINT message, WCHAR* name, int size)
{
    auto found = WindowManager::Instance().RegisteredMessageName(message);
    if (!found || !name || size <= static_cast<int>(found->size()))
        return false;
    std::copy(found->begin(), found->end(), name);
    name[found->size()] = 0;
    return true;
}

}

using ce::LocalWindow;
using ce::MessageSource;

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (ce::CarriesPointer(message))
        return ce::FailWith(ERROR_MESSAGE_SYNC_ONLY);
    if (!hwnd)
        return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        std::vector<std::shared_ptr<ce::Window>> windows;
        {
            auto lock = ce::WindowManager::Instance().Lock();
            windows = ce::WindowManager::Instance().TopLevelLocked();
        }
        for (const auto& window : windows)
            ce::PostToLocal(window, message, wParam, lParam, MessageSource::ThisProcess);
        ce::Display::Backend().BroadcastToForeign(message, wParam, lParam, false);
        return TRUE;
    }
    if (auto window = LocalWindow(hwnd))
        return ce::PostToLocal(window, message, wParam, lParam, MessageSource::ThisProcess);
    return ce::Display::Backend().PostToForeign(hwnd, message, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto queue = ce::MessageQueue::OfThread(threadId);
    if (!queue)
        return ce::FailWith(ERROR_INVALID_THREAD_ID);
    if (!queue->Post(MSG { nullptr, message, wParam, lParam, GetTickCount(), POINT { 0, 0 }, 0 }))
        return ce::FailWith(ERROR_INVALID_THREAD_ID);
    return TRUE;
}

namespace {

// Every top-level window, hidden ones included, one at a time; then the
// other processes' windows.
void SendBroadcast(UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout)
{
    std::vector<std::shared_ptr<ce::Window>> windows;
    {
        auto lock = ce::WindowManager::Instance().Lock();
        windows = ce::WindowManager::Instance().TopLevelLocked();
    }
    for (const auto& window : windows) {
        if (ce::WindowManager::Instance().Get(window->hwnd))
            ce::SendToLocal(window, message, wParam, lParam, MessageSource::ThisProcess, timeout);
    }
    ce::Display::Backend().BroadcastToForeign(message, wParam, lParam, true);
}

}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST) {
        SendBroadcast(message, wParam, lParam, INFINITE);
        return TRUE;
    }
    if (auto window = LocalWindow(hwnd))
        return ce::SendToLocal(window, message, wParam, lParam, MessageSource::ThisProcess, INFINITE).value_or(0);
    LRESULT result = 0;
    if (!hwnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    ce::Display::Backend().SendToForeign(hwnd, message, wParam, lParam, ce::kForeignSendTimeout, &result);
    return result;
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeout,
    PDWORD_PTR result)
{
    if (result)
        *result = 0;
    if (hwnd == HWND_BROADCAST) {
        SendBroadcast(message, wParam, lParam, timeout);
        return TRUE;
    }
    if (auto window = LocalWindow(hwnd)) {
        auto value = ce::SendToLocal(window, message, wParam, lParam, MessageSource::ThisProcess, timeout);
        if (!value)
            return 0;
        if (result)
            *result = static_cast<DWORD_PTR>(*value);
        return TRUE;
    }
    if (!hwnd)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    LRESULT value = 0;
    if (!ce::Display::Backend().SendToForeign(hwnd, message, wParam, lParam, timeout, &value))
        return 0;
    if (result)
        *result = static_cast<DWORD_PTR>(value);
    return TRUE;
}

BOOL SendNotifyMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST) {
        if (ce::CarriesPointer(message))
            return ce::FailWith(ERROR_MESSAGE_SYNC_ONLY);
        std::vector<std::shared_ptr<ce::Window>> windows;
        {
            auto lock = ce::WindowManager::Instance().Lock();
            windows = ce::WindowManager::Instance().TopLevelLocked();
        }
        for (const auto& window : windows)
            ce::NotifyLocal(window, message, wParam, lParam, MessageSource::ThisProcess);
        ce::Display::Backend().BroadcastToForeign(message, wParam, lParam, false);
        return TRUE;
    }
    if (auto window = LocalWindow(hwnd)) {
        // Across threads the pointer would outlive the call: refused, as on
        // Win32.
        if (window->thread_id != GetCurrentThreadId() && ce::CarriesPointer(message))
            return ce::FailWith(ERROR_MESSAGE_SYNC_ONLY);
        return ce::NotifyLocal(window, message, wParam, lParam, MessageSource::ThisProcess);
    }
    if (!hwnd)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    if (ce::CarriesPointer(message))
        return ce::FailWith(ERROR_MESSAGE_SYNC_ONLY);
    return ce::Display::Backend().NotifyForeign(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    ce::MessageQueue::Current()->PostQuit(exitCode);
}

namespace {

BOOL Retrieve(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove, bool wait)
{
    if (!msg)
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    if (hwnd && !LocalWindow(hwnd))
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    if (!ce::MessageQueue::Current()->Take(*msg, hwnd, filterMin, filterMax, remove, wait))
        return FALSE;
    ce::t_message_time = msg->time;
    ce::t_message_pos = MAKELONG(static_cast<WORD>(msg->pt.x), static_cast<WORD>(msg->pt.y));
    if (remove & PM_REMOVE)
        ce::KeyState::Note(*msg);
    return TRUE;
}

}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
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
    if (!window || window->thread_id != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    ce::MessageContext context { source, ISMEX_NOSEND };
    return ce::CallProcedure(msg->hwnd, window->proc, msg->message, msg->wParam, msg->lParam, context);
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
    if (GetKeyState(VK_CONTROL) < 0 && character >= u'a' && character <= u'z')
        character = static_cast<WCHAR>(character - u'a' + 1);
    UINT message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    auto queue = ce::MessageQueue::Current();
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

BOOL ReplyMessage(LRESULT)
{
    return FALSE;
}

DWORD GetMessagePos()
{
    return ce::t_message_pos;
}

LONG GetMessageTime()
{
    return static_cast<LONG>(ce::t_message_time);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC timerProc)
{
    if (!hwnd)
        return ce::MessageQueue::Current()->SetTimer(nullptr, id, elapse, timerProc);
    auto window = LocalWindow(hwnd);
    if (!window || !window->queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return window->queue->SetTimer(hwnd, id, elapse, timerProc);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::shared_ptr<ce::MessageQueue> queue;
    if (!hwnd) {
        queue = ce::MessageQueue::Current();
    } else if (auto window = LocalWindow(hwnd)) {
        queue = window->queue;
    }
    if (!queue || !queue->KillTimer(hwnd, id))
        return FALSE;
    return TRUE;
}

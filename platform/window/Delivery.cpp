/*
 * Carries messages to windows of this process, from its own threads or from a display backend
 * acting for other processes. A handle is first resolved to a Window; then a send or notification
 * runs the procedure at once on the owning thread, or travels to it as a SentMessage in the
 * window's queue, while posts and input become MSG records there. The entry points for outside
 * messages mark them OtherProcess, and the sends among them that do not wait share one quota-bound
 * path into the queue.
 */
#include "platform/core/Clock.h"
#include "platform/core/LastError.h"
#include "platform/threads/Thread.h"
#include "platform/window/ForeignMessages.h"
#include "platform/window/MessageContext.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/RegisteredMessages.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowSystem.h"
#include "platform/window/WindowTypes.h"

#include <algorithm>
#include <limits>

namespace ce {

namespace {

// The time is taken here, at queuing rather than at retrieval, and the flag keeps the origin with
// the message while it waits.
MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, MessageSource source)
{
    return MSG { hwnd, message, wParam, lParam, GetTickCount(), POINT { 0, 0 },
        source == MessageSource::OtherProcess ? MSGF_FROM_OTHER_PROCESS : 0u };
}

}

std::shared_ptr<Window> LocalWindow(HWND hwnd)
{
    // HWND_BROADCAST names no single window, so it resolves to nothing, like a null handle.
    if (!hwnd || hwnd == HWND_BROADCAST)
        return nullptr;
    auto window = WindowManager::Instance().Get(hwnd);
    return window;
}

WNDPROC ProcedureOf(const std::shared_ptr<Window>& window)
{
    // The lock covers just the read of the procedure: it is released on return, before the caller
    // runs the procedure, which may need the lock itself.
    auto lock = WindowManager::Instance().Lock();
    return window->proc;
}

// Messages whose parameters are addresses. Posts, queued sends and notifications from outside are
// refused for these, as an address of another process means nothing here.
bool CarriesPointer(UINT message)
{
    switch (message) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_COPYDATA:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
        return true;
    default:
        return false;
    }
}

// An empty result means that no answer came, which keeps a failure apart from a procedure that
// answered 0. On the window's own thread the timeout and flags have no effect.
std::optional<LRESULT> SendToLocal(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam,
    MessageSource source, DWORD timeout_ms, UINT flags)
{
    if (window->thread_id == CurrentThreadId()) {
        // Same thread: the procedure runs at once, inside this call.
        MessageContext context { source, source == MessageSource::OtherProcess ? ISMEX_SEND : ISMEX_NOSEND, nullptr };
        return CallProcedure(window->hwnd, ProcedureOf(window), message, wParam, lParam, context);
    }
    if ((flags & SMTO_ABORTIFHUNG) && window->queue && window->queue->Hung()) {
        SetLastError(ERROR_TIMEOUT);
        return std::nullopt;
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
    // INFINITE becomes the largest value instead of being added to the clock. With the clock at
    // 5000 and a timeout of 200, the wait gives up once the clock reads 5200.
    std::uint64_t deadline
        = timeout_ms == INFINITE ? std::numeric_limits<std::uint64_t>::max() : clock.Now() + timeout_ms;
    while (!sent->done) {
        // While waiting, only messages sent to this thread are handled, so
        // two threads sending to each other never deadlock.
        if (!(flags & SMTO_BLOCK))
            me->ProcessSent();
        // The reply may have come while ProcessSent ran other handlers; without this second look a
        // finished send could be reported as timed out.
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
        // A stopping thread gives up its wait, and the message is taken back if nobody has picked
        // it up.
        if (ThreadStop::Requested()) {
            window->queue->Withdraw(sent);
            return std::nullopt;
        }
    }
    return sent->result.load();
}

LRESULT SendInProcess(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return 0;
    // A failed send looks the same to the caller as an answer of 0.
    return SendToLocal(window, message, wParam, lParam, MessageSource::ThisProcess, INFINITE).value_or(0);
}

bool NotifyLocal(
    const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam, MessageSource source)
{
    // On the owning thread the procedure has finished when this returns; otherwise true means just
    // that the message was queued.
    if (window->thread_id == CurrentThreadId()) {
        MessageContext context { source, source == MessageSource::OtherProcess ? ISMEX_NOTIFY : ISMEX_NOSEND, nullptr };
        CallProcedure(window->hwnd, ProcedureOf(window), message, wParam, lParam, context);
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

bool PostToLocal(
    const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam, MessageSource source)
{
    if (!window->queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // A full queue refuses with its own error.
    return window->queue->Post(MakeMsg(window->hwnd, message, wParam, lParam, source));
}

bool PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto window = LocalWindow(hwnd);
    if (!window || !window->queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return window->queue->PostInput(MakeMsg(window->hwnd, message, wParam, lParam, MessageSource::ThisProcess));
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
    // The caller's result is written on failure too, as 0, so the return value alone tells whether
    // an answer came.
    if (result)
        *result = value.value_or(0);
    return value.has_value();
}

namespace {

// Always queues, even when called on the window's own thread. The returned message is the caller's
// ticket for WithdrawFromOutside; null means that it was not queued.
std::shared_ptr<SentMessage> QueueFromOutside(const std::shared_ptr<SentMessage>& sent)
{
    auto window = LocalWindow(sent->hwnd);
    if (!window || !window->queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // What another process sends counts against the queue's quota: it
    // cannot fill this process's memory by sending without waiting.
    if (!window->queue->PushSent(sent, true))
        return nullptr;
    return sent;
}

// A message of another process, not yet queued.
std::shared_ptr<SentMessage> MessageFromOutside(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->source = MessageSource::OtherProcess;
    return sent;
}

}

std::shared_ptr<SentMessage> QueueSendFromOutside(
    HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::function<void(LRESULT)> done)
{
    if (CarriesPointer(message)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return nullptr;
    }
    auto sent = MessageFromOutside(hwnd, message, wParam, lParam);
    // Set before queuing, because the receiving thread may pick the message up as soon as it is
    // pushed.
    sent->on_complete = std::move(done);
    return QueueFromOutside(sent);
}

std::shared_ptr<SentMessage> QueueCopyDataFromOutside(
    HWND hwnd, WPARAM sender, ULONG_PTR kind, std::vector<BYTE> bytes, std::function<void(LRESULT)> done)
{
    // Keeps the record and the bytes it points to in one allocation owner, so that they live and
    // die together.
    struct Payload {
        std::vector<BYTE> bytes;
        COPYDATASTRUCT record {};
    };
    auto payload = std::make_shared<Payload>();
    payload->bytes = std::move(bytes);
    payload->record.dwData = kind;
    payload->record.cbData = static_cast<DWORD>(payload->bytes.size());
    // Taken after the move above, since the address must be that of the payload's own vector,
    // which must not change from here on. No bytes give a null pointer and a size of 0.
    payload->record.lpData = payload->bytes.empty() ? nullptr : payload->bytes.data();
    auto sent = MessageFromOutside(hwnd, WM_COPYDATA, sender, reinterpret_cast<LPARAM>(&payload->record));
    sent->on_complete = std::move(done);
    // The message shares ownership of the payload, so the address in lParam stays valid as long as
    // the message exists.
    sent->payload = payload;
    return QueueFromOutside(sent);
}

bool WithdrawFromOutside(const std::shared_ptr<SentMessage>& sent)
{
    auto window = sent ? LocalWindow(sent->hwnd) : nullptr;
    return window && window->queue && window->queue->Withdraw(sent);
}

bool NotifyFromOutside(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CarriesPointer(message)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return false;
    }
    auto sent = MessageFromOutside(hwnd, message, wParam, lParam);
    sent->notify = true;
    return QueueFromOutside(sent) != nullptr;
}

bool RunOnWindowThread(HWND hwnd, std::function<void()> task)
{
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->notify = true;
    // The task travels in place of a message number, under the same quota as outside sends.
    sent->task = std::move(task);
    return QueueFromOutside(sent) != nullptr;
}

bool ForegroundMoved(HWND hwnd)
{
    // The foreground is read when the task runs, not now, so late tasks act on the current state;
    // hwnd just picks the thread.
    return RunOnWindowThread(hwnd, [] { FollowForeground(); });
}

void ProcessSentMessages()
{
    MessageQueue::Current()->ProcessSent();
}

bool RegisteredMessageName(UINT message, WCHAR* name, int size)
{
    auto found = RegisteredMessages::Instance().NameOf(message);
    // The terminator needs room too: a name of 5 characters needs a size of at least 6. On failure
    // the buffer is left untouched.
    if (!found || !name || size <= static_cast<int>(found->size()))
        return false;
    std::copy(found->begin(), found->end(), name);
    name[found->size()] = 0;
    return true;
}

}

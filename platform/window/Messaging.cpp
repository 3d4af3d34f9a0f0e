/*
 * Implements the Win32 calls that post, send and notify, by sorting out where the target lives. A
 * window of this process goes to PostToLocal, SendToLocal or NotifyLocal with ThisProcess as its
 * source; other handles go to the display's foreign side, and a broadcast goes to both. Broadcasts
 * copy the list of top-level windows under the manager's lock and deliver after releasing it,
 * because delivery can run window procedures. Thread messages and the quit flag go straight to a
 * MessageQueue.
 */
#include "platform/threads/ThreadApi.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowSystem.h"

using ce::LocalWindow;
using ce::MessageSource;

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A post returns before its message is handled, when the memory behind a pointer may be gone,
    // so such messages are refused for every kind of target.
    if (ce::CarriesPointer(message))
        return ce::FailWith(ERROR_MESSAGE_SYNC_ONLY);
    // A null window means the calling thread's own queue, and this fails if that thread has no
    // queue yet.
    if (!hwnd)
        return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        std::vector<std::shared_ptr<ce::Window>> windows;
        {
            auto lock = ce::WindowManager::Instance().Lock();
            windows = ce::WindowManager::Instance().TopLevel(lock);
        }
        // The result for a single window is ignored: one full queue neither stops the broadcast
        // nor changes the TRUE returned.
        for (const auto& window : windows)
            ce::PostToLocal(window, message, wParam, lParam, MessageSource::ThisProcess);
        ce::Display::Foreign().Broadcast(message, wParam, lParam, false);
        return TRUE;
    }
    if (auto window = LocalWindow(hwnd))
        return ce::PostToLocal(window, message, wParam, lParam, MessageSource::ThisProcess);
    return ce::Display::Foreign().Post(hwnd, message, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto queue = ce::MessageQueue::OfThread(threadId);
    if (!queue)
        return ce::FailWith(ERROR_INVALID_THREAD_ID);
    // Post has set the last error. A full queue keeps its quota error, while a queue that shut
    // down after it was found is reported as an invalid thread.
    if (!queue->Post(MSG { nullptr, message, wParam, lParam, GetTickCount(), POINT { 0, 0 }, 0 }))
        return GetLastError() == ERROR_NOT_ENOUGH_QUOTA ? FALSE : ce::FailWith(ERROR_INVALID_THREAD_ID);
    return TRUE;
}

namespace {

// Every top-level window, hidden ones included, one at a time; then the
// other processes' windows.
void SendBroadcast(UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, UINT flags)
{
    std::vector<std::shared_ptr<ce::Window>> windows;
    {
        auto lock = ce::WindowManager::Instance().Lock();
        windows = ce::WindowManager::Instance().TopLevel(lock);
    }
    for (const auto& window : windows) {
        // A procedure run for an earlier window may have destroyed this one, so the handle is
        // looked up again before each send.
        if (ce::WindowManager::Instance().Get(window->hwnd))
            ce::SendToLocal(window, message, wParam, lParam, MessageSource::ThisProcess, timeout, flags);
    }
    ce::Display::Foreign().Broadcast(message, wParam, lParam, true);
}

}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST) {
        SendBroadcast(message, wParam, lParam, INFINITE, SMTO_NORMAL);
        return TRUE;
    }
    // A send that ends without an answer gives 0, which the caller cannot tell from a real result
    // of 0.
    if (auto window = LocalWindow(hwnd))
        return ce::SendToLocal(window, message, wParam, lParam, MessageSource::ThisProcess, INFINITE).value_or(0);
    LRESULT result = 0;
    if (!hwnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The wait for another process is bounded by kForeignSendTimeout, unlike the endless one for a
    // local window; result stays 0 unless the send fills it in.
    ce::Display::Foreign().Send(hwnd, message, wParam, lParam, ce::kForeignSendTimeout, &result);
    return result;
}

LRESULT SendMessageTimeoutW(
    HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout, PDWORD_PTR result)
{
    // Cleared first, so the caller reads 0 rather than an old value on each path that fails or
    // broadcasts.
    if (result)
        *result = 0;
    if (hwnd == HWND_BROADCAST) {
        // The timeout is handed to each local window in turn, not shared by the whole broadcast:
        // with three windows and 100 ms, the sends alone may take about 300 ms.
        SendBroadcast(message, wParam, lParam, timeout, flags);
        return TRUE;
    }
    if (auto window = LocalWindow(hwnd)) {
        auto value = ce::SendToLocal(window, message, wParam, lParam, MessageSource::ThisProcess, timeout, flags);
        // An empty value means that no answer came, which differs from an answer of 0: that one
        // still returns TRUE.
        if (!value)
            return 0;
        if (result)
            *result = static_cast<DWORD_PTR>(*value);
        return TRUE;
    }
    if (!hwnd)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    LRESULT value = 0;
    if (!ce::Display::Foreign().Send(hwnd, message, wParam, lParam, timeout, &value))
        return 0;
    if (result)
        *result = static_cast<DWORD_PTR>(value);
    return TRUE;
}

BOOL SendNotifyMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST) {
        // Checked before any window is notified, so a refused broadcast reaches nobody.
        if (ce::CarriesPointer(message))
            return ce::FailWith(ERROR_MESSAGE_SYNC_ONLY);
        std::vector<std::shared_ptr<ce::Window>> windows;
        {
            auto lock = ce::WindowManager::Instance().Lock();
            windows = ce::WindowManager::Instance().TopLevel(lock);
        }
        for (const auto& window : windows)
            ce::NotifyLocal(window, message, wParam, lParam, MessageSource::ThisProcess);
        ce::Display::Foreign().Broadcast(message, wParam, lParam, false);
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
    // Another process is never the calling thread, so here the pointer check needs no comparison
    // of threads.
    if (ce::CarriesPointer(message))
        return ce::FailWith(ERROR_MESSAGE_SYNC_ONLY);
    return ce::Display::Foreign().Notify(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    // Current makes the queue if the thread has none, so the quit is kept for a message loop that
    // starts later.
    ce::MessageQueue::Current()->PostQuit(exitCode);
}

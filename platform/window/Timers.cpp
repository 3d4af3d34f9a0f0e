/*
 * Sets and kills timers on the queue that holds them: the window's own queue, whichever thread
 * calls, or for a null window the calling thread's queue.
 */
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowSystem.h"

using ce::LocalWindow;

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
        // A timer without a window must be killed on the thread that set it.
        queue = ce::MessageQueue::Current();
    } else if (auto window = LocalWindow(hwnd)) {
        queue = window->queue;
    }
    if (!queue || !queue->KillTimer(hwnd, id))
        return FALSE;
    return TRUE;
}

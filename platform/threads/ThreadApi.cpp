/*
 * Carries the device's thread calls over to Thread and WaitableObject objects found through the
 * handle table. A handle that does not lead to the needed kind of object gives
 * ERROR_INVALID_HANDLE and the call's own failure value.
 */
#include "platform/threads/ThreadApi.h"

#include "platform/threads/Thread.h"

#include <limits>

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, DWORD, LPTHREAD_START_ROUTINE startAddress, LPVOID parameter,
    DWORD creationFlags, LPDWORD threadId)
{
    if (!startAddress) {
        ce::FailWith(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<ce::Thread>(startAddress, parameter);
    // A suspended thread gets its object, id and handle now, but no host thread until
    // ResumeThread.
    if (!(creationFlags & CREATE_SUSPENDED) && !thread->Start(thread)) {
        ce::FailWith(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId)
        *threadId = thread->id();
    return ce::HandleTable::Instance().Add(thread);
}

DWORD ResumeThread(HANDLE handle)
{
    auto thread = ce::HandleTable::Instance().Get<ce::Thread>(handle);
    if (!thread) {
        ce::FailWith(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFF;
    }
    // The result is the earlier suspend count, which is 0 or 1 here: resuming a started thread
    // changes nothing.
    if (thread->started())
        return 0;
    if (!thread->Start(thread)) {
        ce::FailWith(ERROR_NOT_ENOUGH_MEMORY);
        return 0xFFFFFFFF;
    }
    return 1;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    auto object = ce::HandleTable::Instance().Get<ce::WaitableObject>(handle);
    if (!object) {
        ce::FailWith(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // INFINITE becomes the largest value, which Wait takes as no limit. Otherwise, at device time
    // 5000 a wait of 200 ends at 5200; a wait of 0 still looks at the object once.
    std::uint64_t deadline = milliseconds == INFINITE ? std::numeric_limits<std::uint64_t>::max()
                                                      : ce::Clock::Instance().Now() + milliseconds;
    return object->Wait(deadline) == ce::WaitableObject::WaitResult::Signaled ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode)
{
    auto thread = ce::HandleTable::Instance().Get<ce::Thread>(handle);
    // With both arguments bad, the handle's error is the one reported.
    if (!thread || !exitCode)
        return ce::FailWith(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    *exitCode = thread->ExitCode();
    return TRUE;
}

BOOL TerminateThread(HANDLE handle, DWORD exitCode)
{
    auto thread = ce::HandleTable::Instance().Get<ce::Thread>(handle);
    if (!thread)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    thread->Terminate(exitCode);
    return TRUE;
}

BOOL SetThreadPriority(HANDLE handle, int priority)
{
    auto thread = ce::HandleTable::Instance().Get<ce::Thread>(handle);
    if (!thread)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    // Smaller numbers are more urgent, so the range runs from 0 (time critical) to 7 (idle).
    if (priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE)
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    thread->SetPriority(priority);
    return TRUE;
}

int GetThreadPriority(HANDLE handle)
{
    auto thread = ce::HandleTable::Instance().Get<ce::Thread>(handle);
    if (!thread) {
        // The error value lies outside 0 to 7, so it cannot pass for a priority.
        ce::FailWith(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return thread->priority();
}

DWORD GetCurrentThreadId()
{
    return ce::CurrentThreadId();
}

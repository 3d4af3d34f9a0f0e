#pragma once

// Threads of the device: CreateThread, waits on thread handles,
// TerminateThread and the thread ids. Sleep and GetTickCount live with the
// clock (platform/core/Clock.h); CloseHandle with the handle table.

#include "platform/core/Clock.h"
#include "platform/core/HandleTable.h"
#include "platform/core/LastError.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr DWORD STILL_ACTIVE = 259;

constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

constexpr int THREAD_PRIORITY_TIME_CRITICAL = 0;
constexpr int THREAD_PRIORITY_HIGHEST = 1;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 2;
constexpr int THREAD_PRIORITY_NORMAL = 3;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = 4;
constexpr int THREAD_PRIORITY_LOWEST = 5;
constexpr int THREAD_PRIORITY_ABOVE_IDLE = 6;
constexpr int THREAD_PRIORITY_IDLE = 7;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, DWORD stackSize, LPTHREAD_START_ROUTINE startAddress,
    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
DWORD ResumeThread(HANDLE thread);

// Waits for a thread (or another waitable object) in device time.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// A last resort: the thread counts as ended at once (its handle is
// signalled with the exit code) and its host thread is unwound at its next
// blocking call into the host layer; until then it runs on detached, with
// everything it uses kept alive.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);

BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

DWORD GetCurrentThreadId();

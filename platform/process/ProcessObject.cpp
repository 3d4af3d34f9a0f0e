/*
 * Holds the end state of a started program and serves the calls that query or kill it. Terminate
 * only sends the signal and notes the wanted code; the program counts as running until MarkEnded
 * fixes the exit code and signals the handle.
 */
#include "platform/process/ProcessObject.h"

#include "platform/core/HandleTable.h"
#include "platform/core/LastError.h"
#include "platform/threads/ThreadApi.h"

#include <csignal>

namespace ce {

DWORD ProcessObject::ExitCode()
{
    std::lock_guard lock(DispatcherMutex());
    return m_ended ? m_exit_code : STILL_ACTIVE;
}

bool ProcessObject::Terminate(DWORD exit_code)
{
    std::lock_guard lock(DispatcherMutex());
    // Ending a program that has already ended succeeds and leaves its exit code alone.
    if (m_ended)
        return true;
    // The reaper marks the child ended before reaping it, under this lock:
    // while it is not marked, the id is still the child's.
    if (::kill(m_pid, SIGKILL) != 0)
        return false;
    // Noted only after kill succeeded, so a failed call does not change the code reported later.
    m_terminate_code = exit_code;
    return true;
}

void ProcessObject::MarkEnded(DWORD host_code)
{
    Signal([&] {
        m_ended = true;
        // A code given to Terminate wins: after TerminateProcess with 5 the result is 5, not 128 +
        // 9 = 137.
        m_exit_code = m_terminate_code.value_or(host_code);
    });
}

}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    auto object = ce::HandleTable::Instance().Get<ce::ProcessObject>(process);
    if (!object)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    if (!exitCode)
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    *exitCode = object->ExitCode();
    return TRUE;
}

DWORD GetProcessId(HANDLE process)
{
    auto object = ce::HandleTable::Instance().Get<ce::ProcessObject>(process);
    if (!object) {
        ce::FailWith(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(object->pid());
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    auto object = ce::HandleTable::Instance().Get<ce::ProcessObject>(process);
    if (!object)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    if (!object->Terminate(exitCode))
        return ce::FailWith(ERROR_ACCESS_DENIED);
    return TRUE;
}

#pragma once

#include "platform/threads/WaitableObject.h"

#include "platform/core/Win32Types.h"

#include <optional>
#include <sys/types.h>

// A started program's handle: signalled when the program ends, with its
// exit code (STILL_ACTIVE until then).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
DWORD GetProcessId(HANDLE process);
// Ends the program at once; its exit code becomes `exitCode`.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

namespace ce {

// A host process started by this one. The child reaper marks it ended;
// until then its id cannot be reused, so signalling it never reaches
// another process.
class ProcessObject : public WaitableObject {
public:
    explicit ProcessObject(pid_t pid)
        : m_pid(pid)
    {
    }

    pid_t pid() const { return m_pid; }
    DWORD ExitCode();
    bool Terminate(DWORD exit_code);

    // Called by the reaper while the child is a zombie, before it is reaped.
    // `host_code` is the exit status, or 128 plus the signal that killed it.
    void MarkEnded(DWORD host_code);

private:
    bool IsSignaled(const Held&) const override { return m_ended; }

    pid_t m_pid { -1 };
    bool m_ended { false };
    DWORD m_exit_code { 0 };
    std::optional<DWORD> m_terminate_code;
};

}

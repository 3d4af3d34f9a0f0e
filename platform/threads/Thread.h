#pragma once

#include "platform/threads/WaitableObject.h"

#include "platform/core/Win32Types.h"

#include <atomic>

namespace ce {

// A thread started by CreateThread. The host thread holds the object
// alive until it ends, so closing the last handle never pulls anything
// from under a running thread.
class Thread : public WaitableObject {
public:
    using Routine = DWORD (*)(void* parameter);

    Thread(Routine routine, void* parameter);

    // Starts the host thread (CreateThread, or ResumeThread after
    // CREATE_SUSPENDED). False when the host refused a new thread.
    bool Start(std::shared_ptr<Thread> self);
    bool started() const { return m_started; }

    DWORD id() const { return m_id; }
    bool Finished();
    DWORD ExitCode();

    // Marks the thread ended with `code` and asks its host thread to unwind.
    void Terminate(DWORD code);

    int priority() const { return m_priority; }
    void SetPriority(int priority) { m_priority = priority; }

private:
    bool IsSignaled(const Held&) const override { return m_finished; }
    void Run();
    void Finish(DWORD code);

    Routine m_routine { nullptr };
    void* m_parameter { nullptr };
    DWORD m_id { 0 };
    bool m_started { false };
    bool m_finished { false };
    DWORD m_exit_code { 0 };
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_priority { 3 };
};

// The id of the calling thread, given out on first use.
DWORD CurrentThreadId();
DWORD NewThreadId();

}

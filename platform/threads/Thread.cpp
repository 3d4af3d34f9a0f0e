/*
 * Runs a device thread's routine on a detached host thread and records how it ended. Run and
 * Terminate both end in Finish, which stores the exit code under the dispatcher lock and wakes the
 * waiters.
 */
#include "platform/threads/Thread.h"

#include "platform/core/Clock.h"

#include <system_error>
#include <thread>

namespace ce {

namespace {

std::atomic<DWORD> g_next_thread_id { 0x1000 };
// Zero means that no id was given yet; Run sets it for threads started here.
thread_local DWORD t_thread_id = 0;

}

DWORD NewThreadId()
{
    // The addition is atomic and yields the new value: 0x1004 first, then 0x1008.
    return g_next_thread_id += 4;
}

DWORD CurrentThreadId()
{
    if (t_thread_id == 0)
        t_thread_id = NewThreadId();
    return t_thread_id;
}

Thread::Thread(Routine routine, void* parameter)
    : m_routine(routine)
    , m_parameter(parameter)
    , m_id(NewThreadId())
{
}

bool Thread::Start(std::shared_ptr<Thread> self)
{
    if (m_started)
        return true;
    try {
        std::thread([self = std::move(self)] { self->Run(); }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    m_started = true;
    return true;
}

void Thread::Run()
{
    t_thread_id = m_id;
    ThreadStop::SetCurrentFlag(&m_stop);
    DWORD code = 0;
    try {
        code = m_routine(m_parameter);
    } catch (const ThreadStop::Unwind&) {
        // Terminated: the exit code was set by TerminateThread.
        ThreadStop::SetCurrentFlag(nullptr);
        return;
    }
    ThreadStop::SetCurrentFlag(nullptr);
    Finish(code);
}

void Thread::Finish(DWORD code)
{
    Signal([&] {
        // The first ending wins: after Terminate(7), a routine that still returns 0 leaves 7.
        if (m_finished)
            return;
        m_finished = true;
        m_exit_code = code;
    });
}

bool Thread::Finished()
{
    std::lock_guard lock(DispatcherMutex());
    return m_finished;
}

DWORD Thread::ExitCode()
{
    std::lock_guard lock(DispatcherMutex());
    return m_finished ? m_exit_code : 259;
}

void Thread::Terminate(DWORD code)
{
    // Set before the wake-ups, so that a woken thread finds the flag.
    m_stop = true;
    Finish(code);
    // Wake the thread wherever it blocks in the host layer: sleeps, waits
    // and message loops all listen to the clock.
    Clock::Instance().WakeAllWaiters();
    WakeAll();
}

}

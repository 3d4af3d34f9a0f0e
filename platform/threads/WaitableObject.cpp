/*
 * Blocks threads until an object is signalled, its deadline passes or the thread is told to stop.
 * Waiters share one mutex and one condition, so each wake-up makes them test their own object
 * again.
 */
#include "platform/threads/WaitableObject.h"

#include "platform/core/Clock.h"

#include <algorithm>
#include <limits>

namespace ce {

namespace {

// Waiters sleep on host time; a manual or rescaled device clock must wake
// them when it jumps.
void EnsureClockListener()
{
    // The static registers the listener once, at the first wait.
    static const int listener = Clock::Instance().AddListener([] { WaitableObject::WakeAll(); });
    (void)listener;
}

}

std::mutex& WaitableObject::DispatcherMutex()
{
    // Never destroyed: threads still running at exit may wait on it.
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

std::condition_variable& WaitableObject::DispatcherCondition()
{
    static std::condition_variable& condition = *new std::condition_variable;
    return condition;
}

void WaitableObject::WakeAll()
{
    {
        // A waiter holds this lock from its checks until it sleeps; passing through it keeps the
        // notification from falling in between.
        std::lock_guard lock(DispatcherMutex());
    }
    DispatcherCondition().notify_all();
}

WaitableObject::WaitResult WaitableObject::Wait(std::uint64_t deadline)
{
    EnsureClockListener();
    Clock& clock = Clock::Instance();
    Held lock(DispatcherMutex());
    // The object is tested before the deadline, so an expired wait still succeeds on a signalled
    // object.
    while (!SatisfyWait(lock)) {
        if (ThreadStop::Requested()) {
            // A terminated thread never waits again.
            lock.unlock();
            ThreadStop::Check();
            return WaitResult::TimedOut;
        }
        bool forever = deadline == std::numeric_limits<std::uint64_t>::max();
        if (!forever && clock.Now() >= deadline)
            return WaitResult::TimedOut;
        std::optional<std::chrono::milliseconds> recheck = RecheckInterval(lock);
        clock.NoteWaitBegun();
        if (forever && !recheck) {
            DispatcherCondition().wait(lock);
            continue;
        }
        auto until = forever ? std::chrono::steady_clock::time_point::max() : clock.HostDeadline(deadline);
        if (recheck)
            until = std::min(until, std::chrono::steady_clock::now() + *recheck);
        // The reason for waking is not used: the loop decides, which also covers spurious
        // wake-ups.
        DispatcherCondition().wait_until(lock, until);
    }
    return WaitResult::Signaled;
}

}

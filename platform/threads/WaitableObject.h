#pragma once

#include "platform/core/HandleTable.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace ce {

// A kernel object that a thread can wait for (threads, processes,
// mutexes). All of them share one lock and one condition, like a kernel's
// dispatcher lock: signalling is rare, and one condition lets a jump of the
// device clock wake every waiter at once.
class WaitableObject : public KernelObject {
public:
    enum class WaitResult { Signaled, TimedOut };

    // Waits until the object is signalled or device time reaches
    // `deadline` (UINT64_MAX: no limit). A terminated thread leaves by
    // ThreadStop::Unwind.
    WaitResult Wait(std::uint64_t deadline);

protected:
    // The dispatcher lock. The operations that take a `Held` run under it:
    // the caller passes the lock it holds.
    using Held = std::unique_lock<std::mutex>;

    virtual bool IsSignaled(const Held&) const = 0;

    // Whether a wait ends now, called with the dispatcher lock held. An
    // object that a wait takes (a mutex becomes owned) does so here, so
    // that seeing it free and taking it are one step.
    virtual bool SatisfyWait(const Held& held) { return IsSignaled(held); }

    // An object whose state lives partly in another process (a named
    // mutex owned there) is never signalled from here: its waiters look
    // again after this long of host time.
    virtual std::optional<std::chrono::milliseconds> RecheckInterval(const Held&) const { return std::nullopt; }

    // Runs `change` under the dispatcher lock, then wakes every waiter.
    template <typename Change>
    static void Signal(Change&& change)
    {
        {
            Held held(DispatcherMutex());
            change();
        }
        DispatcherCondition().notify_all();
    }

    static std::mutex& DispatcherMutex();
    static std::condition_variable& DispatcherCondition();

public:
    // Wakes every waiter so that it looks at the clock and its stop flag.
    static void WakeAll();
};

}

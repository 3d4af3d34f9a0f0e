#pragma once

#include "platform/core/HandleTable.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ce {

// A kernel object that a thread can wait for (threads; later events and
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
    // Called with the dispatcher lock held.
    virtual bool IsSignaledLocked() const = 0;

    // Runs `change` under the dispatcher lock, then wakes every waiter.
    template <typename Change>
    static void Signal(Change&& change)
    {
        {
            std::lock_guard lock(DispatcherMutex());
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

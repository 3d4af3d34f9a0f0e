/*
 * Reports the state of a message loop to systemd from a detached thread. Start must be called on
 * the loop's own thread, because it hands that thread's current queue to the Notifier. Run then
 * polls the queue's Liveness, first for readiness and afterwards for each watchdog ping, until
 * Stopping sets m_stopping under the mutex and wakes it.
 */
#include "platform/window/ServiceNotifier.h"

#include "platform/core/HostLibrary.h"
#include "platform/window/MessageQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace ce {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How often the loop is looked at until it is ready.
constexpr auto kReadyLook = std::chrono::milliseconds(10);

struct Systemd {
    int (*notify)(int unset_environment, const char* state) { nullptr };
    int (*watchdog_enabled)(int unset_environment, std::uint64_t* usec) { nullptr };
};

const Systemd& Library()
{
    static const Systemd systemd = [] {
        Systemd bound;
        HostLibrary library("libsystemd.so.0");
        // Both functions or neither: a caller that has checked notify may use watchdog_enabled
        // too.
        if (!library.Bind("sd_notify", bound.notify) || !library.Bind("sd_watchdog_enabled", bound.watchdog_enabled))
            return Systemd {};
        return bound;
    }();
    return systemd;
}

class Notifier {
public:
    Notifier(std::shared_ptr<MessageQueue> loop, SteadyClock::duration ping_every)
        : m_loop(std::move(loop))
        , m_ping_every(ping_every)
    {
        // Started in the constructor's body, when the mutex, the condition and the flag that Run
        // uses are already initialised.
        m_thread = std::thread([this] { Run(); });
        m_thread.detach();
    }

    void Stopping()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_stopping = true;
        }
        m_changed.notify_all();
        // Sent after the mutex is released, and only by the first call.
        Library().notify(0, "STOPPING=1");
    }

private:
    void Run()
    {
        // Waits made before this point do not count towards readiness.
        std::uint64_t waits_at_start = m_loop->Look().waits;
        bool ready = false;
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            auto pause = ready ? m_ping_every : kReadyLook;
            // Without a watchdog nothing is left to send after READY=1, so the thread just sleeps
            // until Stopping wakes it.
            if (ready && m_ping_every == SteadyClock::duration::zero())
                pause = std::chrono::hours(24);
            // Gives up the mutex while it waits. An early wake-up only causes one more look at the
            // loop.
            m_changed.wait_for(lock, pause);
            // Run sends while holding the mutex and after this check, so no READY=1 or WATCHDOG=1
            // can follow STOPPING=1.
            if (m_stopping)
                return;
            MessageQueue::Liveness loop = m_loop->Look();
            if (!ready && loop.waits > waits_at_start) {
                ready = true;
                Library().notify(0, "READY=1");
                continue;
            }
            // With pings every 15 s, a loop that last looked 4 s ago is reported alive, one held
            // in a handler for 16 s is not; a waiting loop always is.
            if (ready && m_ping_every != SteadyClock::duration::zero()
                && (loop.waiting || SteadyClock::now() - loop.last_look < m_ping_every))
                Library().notify(0, "WATCHDOG=1");
        }
    }

    std::shared_ptr<MessageQueue> m_loop;
    SteadyClock::duration m_ping_every;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping { false };
    std::thread m_thread;
};

// Never destroyed: its thread may still speak while the process ends. Set
// by the main thread and read by the thread that takes the termination
// signals, which may already run.
std::atomic<Notifier*>& Active()
{
    static std::atomic<Notifier*> notifier { nullptr };
    return notifier;
}

}

void ServiceNotifier::Start()
{
    const char* socket = std::getenv("NOTIFY_SOCKET");
    if (!socket || !*socket || Active().load(std::memory_order_acquire))
        return;
    const Systemd& systemd = Library();
    if (!systemd.notify)
        return;
    std::uint64_t usec = 0;
    SteadyClock::duration ping_every = SteadyClock::duration::zero();
    // An interval of 30,000,000 microseconds gives a ping every 15 s; without one the zero
    // duration turns pings off.
    if (systemd.watchdog_enabled(0, &usec) > 0 && usec > 0)
        ping_every = std::chrono::microseconds(usec / 2);
    Active().store(new Notifier(MessageQueue::Current(), ping_every), std::memory_order_release);
}

void ServiceNotifier::Stopping()
{
    // Does nothing if Start never created a notifier.
    if (Notifier* notifier = Active().load(std::memory_order_acquire))
        notifier->Stopping();
}

}

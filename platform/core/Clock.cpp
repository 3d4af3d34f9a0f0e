/*
 * Turns host steady time into scaled device time and lets threads sleep on it. Device time is
 * m_device_base plus the scaled host time since m_host_base, all under m_mutex; a change of scale
 * or mode first folds the time so far into both bases. Such changes wake sleepers through
 * m_advanced and then, with the mutex released, call the listeners. The sleep loop also looks at
 * the calling thread's stop flag and leaves by an exception when it is set.
 */
#include "platform/core/Clock.h"

#include <cstdlib>
#include <exception>

DWORD GetTickCount()
{
    // Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days of device time.
    return static_cast<DWORD>(ce::Clock::Instance().Now());
}

void Sleep(DWORD milliseconds)
{
    ce::Clock& clock = ce::Clock::Instance();
    clock.SleepUntil(clock.Now() + milliseconds);
}

namespace ce {

namespace {

// Null for a thread without an installed flag, which therefore never counts as stopped. Only the
// pointer is kept, so the flag must outlive its use here.
thread_local const std::atomic<bool>* t_stop_flag = nullptr;

}

void ThreadStop::SetCurrentFlag(const std::atomic<bool>* flag)
{
    t_stop_flag = flag;
}

bool ThreadStop::Requested()
{
    return t_stop_flag && t_stop_flag->load();
}

void ThreadStop::Check()
{
    // Destructors that run while the stack unwinds may call into the layer
    // again; throwing there would end the process.
    if (Requested() && std::uncaught_exceptions() == 0)
        throw Unwind {};
}

Clock& Clock::Instance()
{
    static Clock clock;
    return clock;
}

Clock::Clock()
    : m_host_base(std::chrono::steady_clock::now())
{
    if (const char* scale = std::getenv("CE_TIME_SCALE")) {
        double value = std::strtod(scale, nullptr);
        // Text that is no number parses as 0 and leaves the scale at 1.
        if (value > 0)
            m_scale = value;
    }
}

std::uint64_t Clock::NowAt(const Held&, std::chrono::steady_clock::time_point host_now) const
{
    if (m_manual)
        return m_device_base;
    auto elapsed = std::chrono::duration<double, std::milli>(host_now - m_host_base).count();
    // With a base of 1000, a scale of 2 and 250 host milliseconds elapsed, this gives 1500.
    return m_device_base + static_cast<std::uint64_t>(elapsed * m_scale);
}

std::uint64_t Clock::Now()
{
    Held lock(m_mutex);
    return NowAt(lock, std::chrono::steady_clock::now());
}

void Clock::SetScale(double scale)
{
    {
        Held lock(m_mutex);
        if (scale <= 0)
            return;
        auto host_now = std::chrono::steady_clock::now();
        // Must come before m_scale changes, so that the time already elapsed counts at the old
        // scale. After 500 ms at scale 1, a change to 4 makes the base 500, and the next 100 host
        // milliseconds add 400.
        m_device_base = NowAt(lock, host_now);
        m_host_base = host_now;
        m_scale = scale;
        m_advanced.notify_all();
    }
    NotifyListeners();
}

double Clock::scale()
{
    std::lock_guard lock(m_mutex);
    return m_scale;
}

void Clock::SetManual(bool manual)
{
    {
        Held lock(m_mutex);
        auto host_now = std::chrono::steady_clock::now();
        // Entering manual time freezes the clock at its present value; leaving it goes on from
        // there, without the host time that passed meanwhile.
        m_device_base = NowAt(lock, host_now);
        m_host_base = host_now;
        m_manual = manual;
        m_advanced.notify_all();
    }
    NotifyListeners();
}

bool Clock::manual()
{
    std::lock_guard lock(m_mutex);
    return m_manual;
}

void Clock::Advance(std::uint64_t milliseconds)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_manual)
            m_device_base += milliseconds;
        else
            m_host_base -= std::chrono::microseconds(static_cast<long long>(milliseconds * 1000 / m_scale));
        m_advanced.notify_all();
    }
    NotifyListeners();
}

void Clock::SleepUntil(std::uint64_t deadline)
{
    Held lock(m_mutex);
    while (true) {
        if (ThreadStop::Requested()) {
            // A terminated thread never sleeps again.
            lock.unlock();
            // Throws, except while the stack is already unwinding; then the return below ends the
            // sleep early.
            ThreadStop::Check();
            return;
        }
        auto host_now = std::chrono::steady_clock::now();
        std::uint64_t now = NowAt(lock, host_now);
        if (now >= deadline)
            return;
        NoteWaitBegun();
        if (m_manual) {
            // No timeout here: only a notification ends the wait, and the loop then checks the
            // flag and the time again.
            m_advanced.wait(lock);
        } else {
            auto wait = std::chrono::duration<double, std::milli>((deadline - now) / m_scale);
            // The cast cuts fractions off, so one microsecond is added to avoid waking just short
            // of the deadline. 1 ms at scale 3 is 333.3 microseconds: 333 would still read as 0
            // ms, 334 reads as 1.
            m_advanced.wait_for(
                lock, std::chrono::duration_cast<std::chrono::microseconds>(wait) + std::chrono::microseconds(1));
        }
    }
}

std::chrono::steady_clock::time_point Clock::HostDeadline(std::uint64_t deadline)
{
    Held lock(m_mutex);
    auto host_now = std::chrono::steady_clock::now();
    if (m_manual)
        return host_now + std::chrono::hours(24 * 365);
    std::uint64_t now = NowAt(lock, host_now);
    if (deadline <= now)
        return host_now;
    return host_now
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double, std::milli>((deadline - now) / m_scale));
}

int Clock::AddListener(Listener listener)
{
    std::lock_guard lock(m_listener_mutex);
    int id = m_next_listener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void Clock::RemoveListener(int id)
{
    std::lock_guard lock(m_listener_mutex);
    std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

void Clock::WakeAllWaiters()
{
    {
        // A sleeper holds this mutex from its flag check until it waits, so a flag set before this
        // call cannot slip between the two unnoticed.
        std::lock_guard lock(m_mutex);
        m_advanced.notify_all();
    }
    NotifyListeners();
}

void Clock::NotifyListeners()
{
    // The calls are made on a copy, outside the lock, so a listener may itself add or remove
    // listeners without a deadlock.
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(m_listener_mutex);
        for (const auto& entry : m_listeners)
            listeners.push_back(entry.second);
    }
    for (const auto& listener : listeners)
        listener();
}

}

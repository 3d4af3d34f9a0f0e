#pragma once

#include "platform/core/Win32Types.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

DWORD GetTickCount();
void Sleep(DWORD milliseconds);

namespace ce {

// The one clock behind GetTickCount, Sleep, waits and timers. Device time
// runs at a scale of host time (CE_TIME_SCALE speeds a whole session up)
// or, in tests, moves only when a test advances it.
class Clock {
public:
    static Clock& Instance();

    // Device milliseconds since the clock started.
    std::uint64_t Now();

    void SetScale(double scale);
    double scale();

    // Manual time: Now() stands still until Advance moves it.
    void SetManual(bool manual);
    bool manual();
    void Advance(std::uint64_t milliseconds);

    // Blocks until device time reaches `deadline`. A thread that has been
    // terminated leaves by ThreadStop::Unwind instead.
    void SleepUntil(std::uint64_t deadline);

    // The host moment at which device time reaches `deadline`; in manual
    // time a moment far away (waiters are woken by the listeners instead).
    std::chrono::steady_clock::time_point HostDeadline(std::uint64_t deadline);

    // Listeners are called (without the clock's lock held) whenever device
    // time jumps: after Advance, SetManual and SetScale, so that waiters
    // elsewhere look at the time again.
    using Listener = std::function<void()>;
    int AddListener(Listener listener);
    void RemoveListener(int id);

    // Wakes every waiter (Sleep, the listeners' waits) so that it looks at
    // its thread's stop flag again.
    void WakeAllWaiters();

    // How many times a thread has looked at the time, found its moment not
    // come and begun to block (Sleep, timed waits). A test that must show
    // that a waiter stayed blocked after a jump of the clock waits for this
    // to move instead of sleeping for a while.
    std::uint64_t WaitsBegun() const { return m_waits_begun.load(); }
    void NoteWaitBegun() { m_waits_begun.fetch_add(1); }

private:
    Clock();
    // Operations that take a `Held` run under m_mutex: the caller passes
    // the lock it holds.
    using Held = std::unique_lock<std::mutex>;
    std::uint64_t NowAt(const Held&, std::chrono::steady_clock::time_point host_now) const;
    void NotifyListeners();

    std::mutex m_mutex;
    std::condition_variable m_advanced;
    std::chrono::steady_clock::time_point m_host_base;
    std::uint64_t m_device_base { 0 };
    double m_scale { 1.0 };
    bool m_manual { false };
    std::atomic<std::uint64_t> m_waits_begun { 0 };

    std::mutex m_listener_mutex;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_next_listener { 1 };
};

// A thread that TerminateThread has given up on is stopped at its next
// blocking call into the host layer (Sleep, waits, message retrieval): the
// call throws ThreadStop::Unwind, which runs the destructors of everything
// on the thread's stack and is caught where the thread began. Nothing is
// left half-done, unlike a kill of the host thread.
class ThreadStop {
public:
    struct Unwind {};

    // Installed by the thread layer for each thread it starts.
    static void SetCurrentFlag(const std::atomic<bool>* flag);

    // Throws Unwind when the calling thread has been terminated.
    static void Check();
    static bool Requested();
};

}

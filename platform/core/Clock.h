#pragma once

#include "platform/core/Win32Types.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

DWORD GetTickCount();
void Sleep(DWORD milliseconds);

namespace ce {

// The one clock behind GetTickCount, Sleep and timers. Device time runs at
// a scale of host time (CE_TIME_SCALE speeds a whole session up) or, in
// tests, moves only when a test advances it.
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

    // Blocks until device time reaches `deadline`.
    void SleepUntil(std::uint64_t deadline);

    // The host moment at which device time reaches `deadline`; in manual
    // time a moment far away (waiters are woken by Advance instead).
    std::chrono::steady_clock::time_point HostDeadline(std::uint64_t deadline);

    // Called (without the clock's lock held) after every Advance, so that
    // waiters elsewhere can look at the time again.
    using AdvanceListener = void (*)();
    void SetAdvanceListener(AdvanceListener listener);

private:
    Clock();
    std::uint64_t NowLocked(std::chrono::steady_clock::time_point host_now) const;

    std::mutex m_mutex;
    std::condition_variable m_advanced;
    std::chrono::steady_clock::time_point m_host_base;
    std::uint64_t m_device_base { 0 };
    double m_scale { 1.0 };
    bool m_manual { false };
    AdvanceListener m_listener { nullptr };
};

}

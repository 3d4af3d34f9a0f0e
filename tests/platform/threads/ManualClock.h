#pragma once

#include "platform/core/Clock.h"

namespace testing_support {

// Puts the device clock into manual time for one test and back after it.
class ManualClock {
public:
    ManualClock() { ce::Clock::Instance().SetManual(true); }
    ~ManualClock() { ce::Clock::Instance().SetManual(false); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void Advance(std::uint64_t milliseconds) { ce::Clock::Instance().Advance(milliseconds); }
    std::uint64_t Now() { return ce::Clock::Instance().Now(); }
    std::uint64_t WaitsBegun() { return ce::Clock::Instance().WaitsBegun(); }
};

}

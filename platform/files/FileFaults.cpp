/*
 * Keeps one fault plan for the whole process in three atomics: a mode, a target number and a
 * running count. Next() raises the count before comparing it with the target, so operations are
 * numbered from 1, and arming or resetting a plan starts the count again at 0.
 */
#include "platform/files/FileFaults.h"

#include <atomic>

namespace ce {

namespace {

enum class Mode { Off, FailOne, PowerLoss };

std::atomic<Mode> g_mode { Mode::Off };
std::atomic<std::uint64_t> g_target { 0 };
std::atomic<std::uint64_t> g_count { 0 };

}

void FileFaults::FailOperation(std::uint64_t n)
{
    g_count = 0;
    g_target = n;
    g_mode = Mode::FailOne;
}

void FileFaults::PowerLossAt(std::uint64_t n)
{
    g_count = 0;
    g_target = n;
    g_mode = Mode::PowerLoss;
}

void FileFaults::Reset()
{
    g_mode = Mode::Off;
    g_target = 0;
    g_count = 0;
}

std::uint64_t FileFaults::Count()
{
    return g_count;
}

bool FileFaults::PowerLost()
{
    return g_mode == Mode::PowerLoss && g_count >= g_target;
}

FileFaults::Outcome FileFaults::Next()
{
    std::uint64_t n = ++g_count;
    switch (g_mode.load()) {
    case Mode::Off:
        return Outcome::Proceed;
    case Mode::FailOne:
        return n == g_target ? Outcome::Fail : Outcome::Proceed;
    case Mode::PowerLoss:
        // With a target of 3, operations 1 and 2 proceed, 3 is cut short and 4 onwards fail.
        if (n < g_target)
            return Outcome::Proceed;
        return n == g_target ? Outcome::CutShort : Outcome::Fail;
    }
    return Outcome::Proceed;
}

}

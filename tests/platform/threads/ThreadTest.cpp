/*
 * Checks threads made by CreateThread: exit codes, suspension, termination, and waits and sleeps
 * that run in device time. Tests that need exact times use ManualClock, under which time moves
 * only by Advance. WaitsBegun tells them that another thread has begun to wait or has looked at
 * the time again, and Eventually polls for that in host time, so they don't depend on guessed
 * delays.
 */
#include "ManualClock.h"

#include "platform/threads/ThreadApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using testing_support::ManualClock;

// Gives the parameter back as the exit code, so one number, 42 in the first test, shows that both
// make their way through.
DWORD ReturnParameter(LPVOID parameter)
{
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(parameter));
}

// Waits for a host condition without depending on device time.
template <typename Condition>
bool Eventually(Condition condition)
{
    // Each try sleeps for at least 1 ms, so it gives up after 2 s at the earliest.
    for (int i = 0; i < 2000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(Thread, WaitReturnsWhenTheThreadEndsAndGivesItsExitCode)
{
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(42), 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Thread, SuspendedThreadRunsOnlyAfterResume)
{
    std::atomic<bool> ran { false };
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID flag) -> DWORD {
            static_cast<std::atomic<bool>*>(flag)->store(true);
            return 0;
        },
        &ran, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_FALSE(ran);
    // ResumeThread returns the suspend count from before the call; 1 means that this call set the
    // thread running.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    CloseHandle(thread);
}

TEST(Thread, WaitTimesOutInDeviceTimeWhenTheClockIsAdvanced)
{
    ManualClock clock;
    std::atomic<bool> stop { false };
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID flag) -> DWORD {
            while (!static_cast<std::atomic<bool>*>(flag)->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        },
        &stop, 0, nullptr);
    // 0xFFFF is no result of a wait, so it stands for "has not returned yet".
    std::atomic<DWORD> result { 0xFFFF };
    // Read before the waiter starts. Read later, the count could already include its wait, and
    // Eventually would look in vain for a rise.
    std::uint64_t waits = clock.WaitsBegun();
    std::thread waiter([&] { result = WaitForSingleObject(thread, 500); });
    EXPECT_TRUE(Eventually([&] { return clock.WaitsBegun() > waits; }));
    EXPECT_EQ(result, 0xFFFFu) << "the wait must not end while device time stands still";
    waits = clock.WaitsBegun();
    // At 499 of 500 ms the waiter wakes, finds 1 ms left and begins to wait again, which raises
    // the count. Only the next Advance(1) ends it.
    clock.Advance(499);
    EXPECT_TRUE(Eventually([&] { return clock.WaitsBegun() > waits; })) << "the waiter looks at the time again";
    EXPECT_EQ(result, 0xFFFFu);
    clock.Advance(1);
    waiter.join();
    EXPECT_EQ(result, WAIT_TIMEOUT);
    // The timeout left the thread running. It reads stop through a pointer, so it has to end
    // before this function returns.
    stop = true;
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
}

// The thread gets a bare pointer to this, so the test holds on to it and waits for unwound before
// it returns.
struct SleeperState {
    std::atomic<bool> sleeping { false };
    std::atomic<bool> unwound { false };
};

TEST(Thread, TerminateSignalsAtOnceAndUnwindsTheSleepingThread)
{
    auto state = std::make_shared<SleeperState>();
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            auto* state = static_cast<SleeperState*>(parameter);
            // The destructor runs only when the stack is unwound; a thread that was simply killed
            // would never set the flag.
            struct Guard {
                SleeperState* state;
                ~Guard() { state->unwound = true; }
            } guard { state };
            state->sleeping = true;
            // Termination has to reach the thread inside this sleep. A normal return would give
            // the exit code 7, and the test expects 3.
            Sleep(INFINITE);
            return 7;
        },
        state.get(), 0, nullptr);
    ASSERT_TRUE(Eventually([&] { return state->sleeping.load(); }));
    EXPECT_TRUE(TerminateThread(thread, 3));
    // With a timeout of 0 the handle must be signalled already. The unwinding may come later, so
    // it is polled for below.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 3u);
    EXPECT_TRUE(Eventually([&] { return state->unwound.load(); })) << "the stack of the thread is unwound";
    CloseHandle(thread);
}

TEST(Thread, SleepAndTickCountFollowTheManualClock)
{
    ManualClock clock;
    DWORD start = GetTickCount();
    std::atomic<bool> woke { false };
    std::uint64_t waits = clock.WaitsBegun();
    std::thread sleeper([&] {
        Sleep(100);
        woke = true;
    });
    EXPECT_TRUE(Eventually([&] { return clock.WaitsBegun() > waits; })) << "the sleeper found its time not come";
    EXPECT_FALSE(woke);
    waits = clock.WaitsBegun();
    clock.Advance(99);
    EXPECT_TRUE(Eventually([&] { return clock.WaitsBegun() > waits; })) << "and looked again";
    EXPECT_FALSE(woke);
    clock.Advance(1);
    sleeper.join();
    EXPECT_TRUE(woke);
    // 99 + 1 = 100 exactly, because nothing but Advance moves the clock; the unsigned difference
    // also holds when the tick count wraps.
    EXPECT_EQ(GetTickCount() - start, 100u);
}

TEST(Thread, ASpedUpClockRunsDeviceTimeFaster)
{
    ce::Clock& clock = ce::Clock::Instance();
    clock.SetScale(1000);
    DWORD start = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    DWORD elapsed = GetTickCount() - start;
    // The clock is shared by all tests, so the scale goes back before anything is checked.
    clock.SetScale(1);
    // About 5000 is expected; the lower bound leaves ample room.
    EXPECT_GE(elapsed, 1000u) << "5 ms of host time are 5 s of device time";
}

TEST(Thread, HandlesThatAreNotThreadsAreRefused)
{
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x7777), 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(TerminateThread(nullptr, 0));
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

}

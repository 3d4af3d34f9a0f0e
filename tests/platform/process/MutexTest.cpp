/*
 * Checks who owns a mutex, how long its name lives and what other threads and processes see of it.
 * Since an owner can wait on its own mutex again without blocking, contention needs a second
 * thread, which OnAnotherThread supplies. Contention between processes comes from a holder
 * program: it reports through holder.ready once it has the mutex handle and ends when holder.stop
 * appears. Each test closes its handles, because a name stays taken while one is open.
 */
#include "ProcessFixture.h"

#include "platform/Win32.h"

#include <csignal>
#include <filesystem>
#include <thread>

namespace {

using Mutexes = testing_support::ProcessFixture;

// Runs `work` on a thread of its own and returns what it returned.
template <typename Work>
auto OnAnotherThread(Work work)
{
    // The result starts out value-initialised, so the work must return a type that allows this.
    // Joining before the return keeps the captured references valid for as long as the thread
    // runs.
    decltype(work()) result {};
    std::thread([&] { result = work(); }).join();
    return result;
}

TEST_F(Mutexes, ASecondCreatorGetsTheSameMutexAndAlreadyExists)
{
    HANDLE first = CreateMutexW(nullptr, TRUE, u"Launcher");
    ASSERT_TRUE(first);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexW(nullptr, FALSE, u"Launcher");
    ASSERT_TRUE(second);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_NE(first, second);

    // One mutex behind both handles: owned by this thread, not free for another.
    EXPECT_EQ(OnAnotherThread([&] { return WaitForSingleObject(second, 0); }), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(first));
    // The release has to happen inside the work, because ownership belongs to the thread and this
    // one ends right after it.
    EXPECT_EQ(OnAnotherThread([&] {
        DWORD wait = WaitForSingleObject(second, 0);
        ReleaseMutex(second);
        return wait;
    }),
        WAIT_OBJECT_0);

    // Names are told apart by case, as the kernel does.
    HANDLE other = CreateMutexW(nullptr, FALSE, u"launcher");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(other);

    EXPECT_TRUE(CloseHandle(first));
    HANDLE third = CreateMutexW(nullptr, FALSE, u"Launcher");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << "one handle still holds the name";
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(CloseHandle(third));
    HANDLE fourth = CreateMutexW(nullptr, FALSE, u"Launcher");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "the last handle let the name go";
    EXPECT_TRUE(CloseHandle(fourth));
}

TEST_F(Mutexes, OwnershipBelongsToOneThreadAndCountsItsWaits)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_TRUE(mutex);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    // Two waits by the owner count twice and need two releases. The failed release from another
    // thread leaves the count alone: after the first release it is 1 and others still time out,
    // after the second it is 0 and a third release fails.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(OnAnotherThread([&] { return ReleaseMutex(mutex); }));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(OnAnotherThread([&] { return WaitForSingleObject(mutex, 0); }), WAIT_TIMEOUT) << "still owned once";
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));

    // A waiter gets it when it is released.
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    std::thread waiter([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 10000), WAIT_OBJECT_0);
        ReleaseMutex(mutex);
    });
    // Gives the waiter time to block, so that the release normally meets a waiting thread. If the
    // waiter starts later, it finds the mutex free and the test still passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ReleaseMutex(mutex));
    waiter.join();
    EXPECT_TRUE(CloseHandle(mutex));

    HANDLE unnamed = CreateMutexW(nullptr, TRUE, u"");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE another = CreateMutexW(nullptr, TRUE, u"");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "mutexes without a name are never the same";
    CloseHandle(unnamed);
    CloseHandle(another);
}

TEST_F(Mutexes, ANameIsSharedByTheProcessesOfTheRootAndFreedWhenItsLastHolderEnds)
{
    std::filesystem::create_directories(m_device.Host("Windows"));
    std::filesystem::copy_file(MUTEX_HOLDER_PATH, m_device.Host("Windows/Holder.exe"));
    struct Case {
        const char* how;
        bool killed;
        bool keep_handle;
    };
    const Case cases[] = {
        { "ends", false, false },
        { "is killed", true, false },
        { "ends while another process waits", false, true },
        { "is killed while another process waits", true, true },
    };
    for (const Case& c : cases) {
        // Files left by the previous case would mislead this one: an old holder.ready would end
        // the wait before the new holder has its mutex, and an old holder.stop would end the
        // holder at once.
        std::filesystem::remove(m_device.Host("holder.ready"));
        std::filesystem::remove(m_device.Host("holder.stop"));
        HANDLE holder = Start(u"Holder.exe", u"Launcher");
        ASSERT_TRUE(holder) << c.how;
        EXPECT_EQ(WaitForFile("holder.ready"), "0\n") << c.how << ": the holder created the mutex";

        HANDLE mine = CreateMutexW(nullptr, TRUE, u"Launcher");
        ASSERT_TRUE(mine);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << c.how;
        // Asking for initial ownership has no effect on a mutex that already exists, so the handle
        // is valid but the wait times out.
        EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_TIMEOUT) << c.how << ": the holder owns it";
        // Without this handle the holder has the last one, and its end alone must free the name.
        if (!c.keep_handle)
            CloseHandle(mine);

        if (c.killed)
            EXPECT_TRUE(TerminateProcess(holder, 9));
        else
            m_device.WriteFile("holder.stop", "");
        EXPECT_EQ(WaitForSingleObject(holder, 10000), WAIT_OBJECT_0);
        CloseHandle(holder);

        if (c.keep_handle) {
            // The same result is expected whether the holder released the mutex or was killed
            // while owning it; no abandoned state is reported.
            EXPECT_EQ(WaitForSingleObject(mine, 10000), WAIT_OBJECT_0) << c.how << ": ownership passes on";
            EXPECT_TRUE(ReleaseMutex(mine));
            CloseHandle(mine);
        }
        HANDLE again = CreateMutexW(nullptr, TRUE, u"Launcher");
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << c.how << ": the name is free again";
        CloseHandle(again);
    }
}

TEST_F(Mutexes, ASecondHolderProcessFindsTheName)
{
    std::filesystem::create_directories(m_device.Host("Windows"));
    std::filesystem::copy_file(MUTEX_HOLDER_PATH, m_device.Host("Windows/Holder.exe"));
    HANDLE mine = CreateMutexW(nullptr, TRUE, u"Launcher");
    ASSERT_TRUE(mine);
    HANDLE holder = Start(u"Holder.exe", u"Launcher");
    ASSERT_TRUE(holder);
    // 183 is ERROR_ALREADY_EXISTS. The holder got a handle but not ownership, so it skips the
    // release when it is told to stop.
    EXPECT_EQ(WaitForFile("holder.ready"), "183\n");
    m_device.WriteFile("holder.stop", "");
    EXPECT_EQ(WaitForSingleObject(holder, 10000), WAIT_OBJECT_0);
    CloseHandle(holder);
    CloseHandle(mine);
}

}

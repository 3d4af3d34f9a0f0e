/*
 * Tests the driver behind PIO1:, which passes queued key events to a reader. GpioEventQueue::Post
 * adds an event, the wait request takes the next one and returns its word, and a one-byte read
 * then gives the level of that same event, so each read belongs to the wait before it. The queue
 * is kept as files under the device root, which is how another process can feed it. Requests that
 * may block run on a second thread and are judged by a time limit.
 */
#include "DeviceTraceReader.h"
#include "platform/devices/GpioEventQueue.h"
#include "platform/devices/TerminalDevices.h"
#include "platform/devices/TerminalIoctl.h"
#include "platform/files/FileApi.h"
#include "support/TempDevice.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using ce::GpioEvent;
using ce::GpioEventQueue;
using testing_support::TempDevice;
using testing_support::TraceOf;

// Long enough for any machine; a request that takes this long hangs.
constexpr auto kHang = 10s;

struct Reply {
    bool ok { false };
    DWORD error { 0 };
    DWORD word { 0 };
};

class GpioDriver : public ::testing::Test {
protected:
    // The devices are installed before the open, which finds PIO1: by name. If the open fails, the
    // test body does not run but TearDown does, hence its check of the handle.
    void SetUp() override
    {
        ce::TerminalDevices::Install();
        m_pio = CreateFileW(
            u"PIO1:", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(m_pio, INVALID_HANDLE_VALUE);
    }

    void TearDown() override
    {
        if (m_pio != INVALID_HANDLE_VALUE)
            CloseHandle(m_pio);
    }

    // The key monitor's request: wait for the next event word.
    static Reply Wait(HANDLE device)
    {
        Reply reply;
        DWORD returned = 0;
        reply.ok = DeviceIoControl(
            device, IOCTL_PIO_WAIT_EVENT, nullptr, 0, &reply.word, sizeof reply.word, &returned, nullptr);
        // Fetched here, on the thread that made the request, because the Win32 last error belongs
        // to a thread and a caller of WaitAsync could not read it afterwards.
        reply.error = reply.ok ? 0 : GetLastError();
        return reply;
    }

    // The key monitor's read: the byte holds the key code on the way in and
    // the level on the way out.
    BYTE ReadLevel(BYTE key_code)
    {
        // A single buffer serves both directions, so the key code is overwritten by the level.
        BYTE byte = key_code;
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(m_pio, &byte, 1, &read, nullptr));
        EXPECT_EQ(read, 1u);
        return byte;
    }

    // Waits on another thread, so that a request that never returns fails
    // the test instead of hanging it.
    std::future<Reply> WaitAsync()
    {
        // The handle is captured by value: the waiting thread keeps the one it started with even
        // if the test resets m_pio meanwhile.
        return std::async(std::launch::async, [device = m_pio] { return Wait(device); });
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the device root
    // outlasts the open handle.
    TempDevice m_device;
    HANDLE m_pio { INVALID_HANDLE_VALUE };
};

TEST_F(GpioDriver, AnEventGivesItsWordAndTheNextReadItsLevel)
{
    struct Case {
        const char* what;
        GpioEvent event;
        BYTE key_code;
    };
    // Words and levels must pass through unchanged, even a bit that belongs to no key and a level
    // of 7. The key code sent with the read does not choose the level: with two keys at once it is
    // 0 and the event's level still comes back.
    const Case cases[] = {
        { "volume up pressed", { PIO_EVENT_VOLUME_UP, 0 }, 2 },
        { "volume up released", { PIO_EVENT_VOLUME_UP, 1 }, 2 },
        { "camera signal on", { PIO_EVENT_REARCAM, 0 }, 40 },
        { "two keys at once", { PIO_EVENT_VOLUME_UP | PIO_EVENT_CALLSERVICE, 0 }, 0 },
        { "a bit no key uses", { 0x01, 0 }, 0 },
        { "a level other than 1", { PIO_EVENT_LAUNCHER, 7 }, 1 },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(GpioEventQueue::Post(c.event)) << c.what;
        Reply reply = Wait(m_pio);
        ASSERT_TRUE(reply.ok) << c.what;
        EXPECT_EQ(reply.word, c.event.word) << c.what;
        EXPECT_EQ(ReadLevel(c.key_code), c.event.level) << c.what;
    }
}

TEST_F(GpioDriver, SeveralEventsArriveInTheOrderTheyWerePosted)
{
    const GpioEvent events[] = {
        { PIO_EVENT_VOLUME_UP, 0 },
        { PIO_EVENT_VOLUME_UP, 1 },
        { PIO_EVENT_VOLUME_DOWN, 0 },
        { PIO_EVENT_VOLUME_DOWN, 1 },
        { PIO_EVENT_REARCAM, 0 },
        { PIO_EVENT_CALLSERVICE, 0 },
        { PIO_EVENT_CALLSERVICE, 1 },
        { PIO_EVENT_REARCAM, 1 },
    };
    // All eight events are queued before the first wait, so a read that gave the newest level
    // instead of the one just taken would return 1 for the first press.
    for (const GpioEvent& event : events)
        ASSERT_TRUE(GpioEventQueue::Post(event));
    for (const GpioEvent& event : events) {
        Reply reply = Wait(m_pio);
        ASSERT_TRUE(reply.ok);
        EXPECT_EQ(reply.word, event.word);
        EXPECT_EQ(ReadLevel(0), event.level);
    }
}

TEST_F(GpioDriver, AWaitingRequestReturnsWhenAnEventIsPosted)
{
    std::future<Reply> waiting = WaitAsync();
    // A timeout shows that the request is blocked and has not returned early with an error. Should
    // the thread start late, the posted event is simply pending when it asks.
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout) << "nothing is pending yet";
    ASSERT_TRUE(GpioEventQueue::Post({ PIO_EVENT_LAUNCHER, 0 }));
    ASSERT_EQ(waiting.wait_for(kHang), std::future_status::ready);
    Reply reply = waiting.get();
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.word, PIO_EVENT_LAUNCHER);
}

TEST_F(GpioDriver, ClosingTheHandleWakesAWaitingRequestWhichFails)
{
    std::future<Reply> waiting = WaitAsync();
    ASSERT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    ASSERT_TRUE(CloseHandle(m_pio));
    // The old value is kept for the late request below, and m_pio is cleared so that TearDown does
    // not close it twice.
    HANDLE closed = m_pio;
    m_pio = INVALID_HANDLE_VALUE;

    ASSERT_EQ(waiting.wait_for(kHang), std::future_status::ready);
    Reply reply = waiting.get();
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, ERROR_OPERATION_ABORTED);

    // An event posted later stays for the next reader, and the closed
    // handle takes no more requests.
    ASSERT_TRUE(GpioEventQueue::Post({ PIO_EVENT_VOLUME_DOWN, 0 }));
    // The refused request must not take the event with it, as the reopened handle is expected to
    // receive that same event.
    Reply late = Wait(closed);
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.error, ERROR_INVALID_HANDLE);
    HANDLE reopened = CreateFileW(u"PIO1:", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    Reply next = Wait(reopened);
    EXPECT_TRUE(next.ok);
    EXPECT_EQ(next.word, PIO_EVENT_VOLUME_DOWN);
    CloseHandle(reopened);
}

TEST_F(GpioDriver, EventsFedByAnotherProcessReachAWaitingRequest)
{
    std::future<Reply> waiting = WaitAsync();
    // The child gets a copy of the calling thread alone, so the waiting request exists just in the
    // parent and can be woken only through the shared queue.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // termctl key volup: a press and a release.
        DWORD bit = GpioEventQueue::KeyBit("volup");
        // The release is posted only if the press was. Leaving through _exit runs no destructors,
        // so the child does not tear down its copy of the fixture or go on with the tests.
        bool ok = GpioEventQueue::Post({ bit, 0 }) && GpioEventQueue::Post({ bit, 1 });
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Both events are posted by now: the press answers the request already waiting, and the
    // release stays queued for the second wait.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_EQ(waiting.wait_for(kHang), std::future_status::ready);
    Reply press = waiting.get();
    EXPECT_EQ(press.word, PIO_EVENT_VOLUME_UP);
    EXPECT_EQ(ReadLevel(2), 0);
    Reply release = Wait(m_pio);
    EXPECT_EQ(release.word, PIO_EVENT_VOLUME_UP);
    EXPECT_EQ(ReadLevel(2), 1);
}

TEST_F(GpioDriver, AReadBeforeAnyEventReportsInactive)
{
    // 1 is the released level; a 0 here would look like a pressed key.
    EXPECT_EQ(ReadLevel(2), 1);
}

TEST_F(GpioDriver, AFileThatHoldsNoEventIsDroppedWithoutBlockingTheQueue)
{
    // The first file has an event's name but no event in it, and must be deleted. The second holds
    // a well-formed event but its name goes on after .event, so it must be passed over; delivering
    // it would return 0x20 instead of the launcher's word.
    m_device.WriteFile(".device/pio1/00000000000000000001-0000000001.event", "garbage");
    m_device.WriteFile(".device/pio1/00000000000000000002-0000000001.event.new-1-0", "0x20 0\n");
    ASSERT_TRUE(GpioEventQueue::Post({ PIO_EVENT_LAUNCHER, 0 }));
    Reply reply = Wait(m_pio);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.word, PIO_EVENT_LAUNCHER) << "a file still being written is not an event";
    EXPECT_FALSE(m_device.Exists(".device/pio1/00000000000000000001-0000000001.event"));
}

TEST_F(GpioDriver, AFifoOrAHugeFileNamedLikeAnEventNeitherBlocksNorExhaustsTheReader)
{
    const std::string fifo = ".device/pio1/00000000000000000001-0000000001.event";
    const std::string huge = ".device/pio1/00000000000000000002-0000000001.event";
    m_device.MakeFolder(".device/pio1");
    // A plain open of a FIFO for reading blocks until a writer appears, so a reader that opens
    // anything with the right name would hang here.
    ASSERT_EQ(::mkfifo(m_device.Host(fifo).c_str(), 0644), 0);
    // Sparse: it takes no room on the disk, but reading it whole would take
    // gigabytes of memory.
    m_device.WriteFile(huge, "0x20 0\n");
    // 8LL << 30 is 8 GiB. The event text stays at the start, followed by zeros.
    ASSERT_EQ(::truncate(m_device.Host(huge).c_str(), 8LL << 30), 0);
    ASSERT_TRUE(GpioEventQueue::Post({ PIO_EVENT_VOLUME_UP, 0 }));

    std::future<Reply> reply = WaitAsync();
    ASSERT_EQ(reply.wait_for(kHang), std::future_status::ready) << "the reader waits on the FIFO";
    EXPECT_TRUE(reply.get().ok);
    EXPECT_EQ(ReadLevel(2), 0);
    // Both must be gone, or the next wait would meet them again.
    EXPECT_FALSE(m_device.Exists(fifo));
    EXPECT_FALSE(m_device.Exists(huge));
}

TEST_F(GpioDriver, TheEnableRequestIsRecordedAndBadRequestsFail)
{
    // The mask joins the five key bits: 0x04 + 0x08 + 0x10 + 0x20 + 0x40 = 0x7C.
    DWORD mask = 0x7C;
    DWORD echo = 0;
    DWORD returned = 0;
    EXPECT_TRUE(
        DeviceIoControl(m_pio, IOCTL_PIO_ENABLE_EVENTS, &mask, sizeof mask, &echo, sizeof echo, &returned, nullptr));
    std::vector<std::string> trace = TraceOf("PIO1:", "ioctl");
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_NE(trace[0].find("\"mask\":\"0x0000007c\""), std::string::npos) << trace[0];

    // Two bytes cannot hold the four-byte event word, so the driver must refuse instead of writing
    // past the variable.
    WORD small = 0;
    struct Case {
        const char* what;
        DWORD code;
        void* in;
        DWORD in_size;
        void* out;
        DWORD out_size;
        DWORD error;
    };
    const Case cases[] = {
        { "a wait with room for two bytes", IOCTL_PIO_WAIT_EVENT, nullptr, 0, &small, sizeof small,
            ERROR_INVALID_PARAMETER },
        { "a wait without room", IOCTL_PIO_WAIT_EVENT, nullptr, 0, nullptr, 0, ERROR_INVALID_PARAMETER },
        { "an enable without a mask", IOCTL_PIO_ENABLE_EVENTS, nullptr, 0, nullptr, 0, ERROR_INVALID_PARAMETER },
        { "an unknown code", 0x80001003, &mask, sizeof mask, nullptr, 0, ERROR_NOT_SUPPORTED },
    };
    for (const Case& c : cases) {
        // Cleared for each row, since several rows expect the same code and one left by an earlier
        // row would pass for a new one.
        SetLastError(0);
        EXPECT_FALSE(DeviceIoControl(m_pio, c.code, c.in, c.in_size, c.out, c.out_size, nullptr, nullptr)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST_F(GpioDriver, TheTraceShowsTheKeyCodeTheReadCarried)
{
    ASSERT_TRUE(GpioEventQueue::Post({ PIO_EVENT_REARCAM, 0 }));
    Wait(m_pio);
    ReadLevel(40);
    std::vector<std::string> reads = TraceOf("PIO1:", "read");
    ASSERT_EQ(reads.size(), 1u);
    // Key code 40 is 0x28. The read overwrites its buffer with the level, so the trace has to note
    // the incoming byte before that happens; 00 is the level posted above.
    EXPECT_NE(reads[0].find("\"size\":1,\"in\":\"28\",\"out\":\"00\""), std::string::npos) << reads[0];
    std::vector<std::string> waits = TraceOf("PIO1:", "ioctl");
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_NE(waits[0].find("\"event\":\"0x00000004\",\"level\":0,\"ok\":true"), std::string::npos) << waits[0];
}

TEST(GpioKeys, TerminalKeyNamesGiveTheirEventBits)
{
    struct Case {
        const char* name;
        DWORD bit;
    };
    // Names match by exact case, so VOLUP gives 0 just as the empty name does: 0 stands for no
    // such key.
    const Case cases[] = {
        { "callservice", 0x08 },
        { "launcher", 0x10 },
        { "volup", 0x20 },
        { "voldown", 0x40 },
        { "rearcam", 0x04 },
        { "VOLUP", 0 },
        { "", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GpioEventQueue::KeyBit(c.name), c.bit) << c.name;
}

}

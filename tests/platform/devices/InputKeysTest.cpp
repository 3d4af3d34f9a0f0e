/*
 * Feeds input_event records to the driver behind "PIO1:" and checks which events a program that
 * waits on the handle receives. The fixture binds two FIFOs, installs the devices and opens the
 * handle; Write then plays the hardware on one side, while Next plays the program on the other
 * with a blocking ioctl and a one byte read. The bindings are set through static calls, so a test
 * sets them before it opens "PIO1:" and empties them at its end. The last test takes the same
 * route through a virtual device made by the kernel.
 */
#include "platform/core/UniqueFd.h"
#include "platform/devices/GpioDriver.h"
#include "platform/devices/GpioEventQueue.h"
#include "platform/devices/TerminalDevices.h"
#include "platform/devices/TerminalIoctl.h"
#include "platform/files/FileApi.h"
#include "support/TempDevice.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using ce::GpioEvent;

// Bounds waits that are expected to succeed: a passing test goes on as soon as the event is there,
// and only a hang uses up the time.
constexpr auto kKeysHang = 10s;

// The fields of an input_event that a test chooses; Write leaves the time stamp zero.
struct Record {
    unsigned short type;
    unsigned short code;
    int value;
};

// Input type and code on the left, the event word they become on the right. KEY_A, MSC_SCAN and
// SW_TABLET_MODE have no row, and the first test relies on that.
const std::vector<ce::InputKeys::Binding> kBindings = {
    { EV_KEY, KEY_VOLUMEUP, PIO_EVENT_VOLUME_UP },
    { EV_KEY, KEY_VOLUMEDOWN, PIO_EVENT_VOLUME_DOWN },
    { EV_KEY, KEY_HOMEPAGE, PIO_EVENT_LAUNCHER },
    { EV_KEY, KEY_PHONE, PIO_EVENT_CALLSERVICE },
    { EV_SW, SW_LID, PIO_EVENT_REARCAM },
};

// "PIO1:" bound to input devices that are FIFOs of input_event records,
// written here as a real device's driver would write them.
class InputKeysTest : public ::testing::Test {
protected:
    // The order matters: the FIFOs exist before BindInput names them, and "PIO1:" is opened last,
    // when the bindings and the devices are in place.
    void SetUp() override
    {
        MakeFifo("keys");
        MakeFifo("wheel");
        ce::GpioDriver::BindInput({ Path("keys"), Path("wheel") }, kBindings);
        ce::TerminalDevices::Install();
        m_pio = CreateFileW(u"PIO1:", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(m_pio, INVALID_HANDLE_VALUE);
    }

    // A test that closes the handle itself sets m_pio back to INVALID_HANDLE_VALUE, so it is not
    // closed twice. The bindings are emptied so that a later test does not start with the FIFO
    // paths of this one.
    void TearDown() override
    {
        if (m_pio != INVALID_HANDLE_VALUE)
            CloseHandle(m_pio);
        ce::GpioDriver::BindInput({}, {});
    }

    std::string Path(const std::string& name) const { return m_device.Host(name).string(); }
    void MakeFifo(const std::string& name) const { ASSERT_EQ(::mkfifo(Path(name).c_str(), 0600), 0); }

    // One report: the records, then the end of the report.
    static void Write(const std::string& path, std::vector<Record> records)
    {
        records.push_back({ EV_SYN, SYN_REPORT, 0 });
        std::vector<input_event> events;
        for (const Record& record : records) {
            input_event event {};
            event.type = record.type;
            event.code = record.code;
            event.value = record.value;
            events.push_back(event);
        }
        // The driver holds the FIFO open, so this does not block.
        ce::UniqueFd fifo(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        // Opening a FIFO for writing with O_NONBLOCK fails with ENXIO while nobody reads it, so
        // this also checks that the driver has the device open.
        ASSERT_TRUE(fifo) << path << ": " << std::strerror(errno);
        std::size_t size = events.size() * sizeof(input_event);
        // The report goes out in one write. The longest one here has six records, 144 bytes at 24
        // bytes a record, far below PIPE_BUF, so the pipe takes it whole or not at all.
        ASSERT_EQ(::write(fifo.get(), events.data(), size), static_cast<ssize_t>(size));
    }

    // The next event of "PIO1:" as the key monitor takes it: its word, then
    // its level.
    std::optional<GpioEvent> Next(std::chrono::milliseconds patience = kKeysHang)
    {
        // DeviceIoControl blocks until an event comes, so it runs on a thread of its own and the
        // caller can stop waiting after its patience.
        auto waiting = std::async(std::launch::async, [device = m_pio] {
            DWORD word = 0;
            DWORD returned = 0;
            bool ok = DeviceIoControl(device, IOCTL_PIO_WAIT_EVENT, nullptr, 0, &word, sizeof word, &returned, nullptr);
            // A failed wait gives the word 0, not nullopt; nullopt means that the patience ran
            // out.
            return ok ? word : 0;
        });
        if (waiting.wait_for(patience) != std::future_status::ready) {
            // Nothing came: a queue event ends the wait.
            ce::GpioEventQueue::Post({ 0x80000000, 1 });
            // The future of std::async blocks in its destructor until the thread is done, so the
            // ioctl has to end before the function can return.
            waiting.wait();
            return std::nullopt;
        }
        GpioEvent event;
        event.word = waiting.get();
        BYTE level = 0;
        DWORD read = 0;
        ReadFile(m_pio, &level, 1, &read, nullptr);
        event.level = level;
        return event;
    }

    // Gives fewer events than asked for when some do not come, so callers check the size first. A
    // missing event costs the full kKeysHang.
    std::vector<GpioEvent> Take(std::size_t count)
    {
        std::vector<GpioEvent> events;
        for (std::size_t i = 0; i < count; ++i) {
            if (auto event = Next())
                events.push_back(*event);
        }
        return events;
    }

    testing_support::TempDevice m_device;
    HANDLE m_pio { INVALID_HANDLE_VALUE };
};

// Casts both expected values to the types of the fields, so that plain int constants compare
// without a change of sign.
MATCHER_P2(IsEvent, word, level, "")
{
    return arg.word == static_cast<DWORD>(word) && arg.level == static_cast<BYTE>(level);
}

// The level is the inverse of the record's value: a press (1) arrives as level 0 and a release (0)
// as level 1, and the switch follows the same rule. The value 2 of a held key gives no event.
TEST_F(InputKeysTest, PressesReleasesAndSwitchesBecomeEventsAndRepeatsAndStrangersDoNot)
{
    Write(Path("keys"), { { EV_KEY, KEY_VOLUMEUP, 1 } });
    Write(Path("keys"), { { EV_KEY, KEY_VOLUMEUP, 2 }, { EV_KEY, KEY_VOLUMEUP, 2 } }); // held: repeats
    Write(Path("keys"), { { EV_KEY, KEY_VOLUMEUP, 0 } });
    // Two keys in one report, with codes nobody bound among them.
    Write(Path("keys"),
        { { EV_MSC, MSC_SCAN, 0x70 }, { EV_KEY, KEY_A, 1 }, { EV_KEY, KEY_HOMEPAGE, 1 }, { EV_KEY, KEY_VOLUMEDOWN, 1 },
            { EV_SW, SW_TABLET_MODE, 1 } });
    // The camera line on the second device.
    Write(Path("wheel"), { { EV_SW, SW_LID, 1 } });
    Write(Path("wheel"), { { EV_SW, SW_LID, 0 }, { EV_KEY, KEY_PHONE, 1 } });

    // Seven is the count of bound presses, releases and switch changes above: two for volume up,
    // two from the mixed report, two for the lid switch and one for the phone key.
    std::vector<GpioEvent> events = Take(7);
    ASSERT_EQ(events.size(), 7u);
    EXPECT_THAT(events,
        ::testing::ElementsAre(IsEvent(PIO_EVENT_VOLUME_UP, 0), IsEvent(PIO_EVENT_VOLUME_UP, 1),
            IsEvent(PIO_EVENT_LAUNCHER, 0), IsEvent(PIO_EVENT_VOLUME_DOWN, 0), IsEvent(PIO_EVENT_REARCAM, 0),
            IsEvent(PIO_EVENT_REARCAM, 1), IsEvent(PIO_EVENT_CALLSERVICE, 0)));
    // An absence takes the whole patience to prove, so this wait is short.
    EXPECT_FALSE(Next(200ms)) << "nothing else came";
}

TEST_F(InputKeysTest, ARecordSplitAcrossTwoWritesIsReadWhole)
{
    input_event event {};
    event.type = EV_KEY;
    event.code = KEY_HOMEPAGE;
    event.value = 1;
    ce::UniqueFd fifo(::open(Path("keys").c_str(), O_WRONLY | O_CLOEXEC));
    const char* bytes = reinterpret_cast<const char*>(&event);
    // Five bytes end inside the time stamp, before type, code and value, so the driver has nothing
    // yet to match against a binding.
    ASSERT_EQ(::write(fifo.get(), bytes, 5), 5);
    auto first = std::async(std::launch::async, [this] { return Next(); });
    ASSERT_EQ(first.wait_for(100ms), std::future_status::timeout) << "half a record is no event";
    // No SYN_REPORT follows, so the event has to come from the key record alone.
    ASSERT_EQ(::write(fifo.get(), bytes + 5, sizeof event - 5), static_cast<ssize_t>(sizeof event - 5));
    std::optional<GpioEvent> got = first.get();
    ASSERT_TRUE(got);
    EXPECT_THAT(*got, IsEvent(PIO_EVENT_LAUNCHER, 0));
}

TEST_F(InputKeysTest, ADeviceThatGoesIsOpenedAgainWhenItComesBack)
{
    // Taking one event first proves that the old FIFO was being read before it goes.
    Write(Path("keys"), { { EV_KEY, KEY_VOLUMEUP, 1 } });
    ASSERT_TRUE(Next());
    // This wait starts before the node disappears and has to last until a key arrives through the
    // new one.
    auto waiting = std::async(std::launch::async, [this] { return Next(); });
    // Unplugged: the node goes. Plugged in again: a new node.
    ASSERT_EQ(::unlink(Path("keys").c_str()), 0);
    std::this_thread::sleep_for(50ms);
    MakeFifo("keys");
    // The driver opens the new node; until then there is no reader and a
    // writer that does not wait is turned away.
    ce::UniqueFd fifo;
    // At most 200 tries 10 ms apart, about two seconds, for the driver to find the new node.
    for (int i = 0; i < 200 && !fifo; ++i) {
        fifo.Reset(::open(Path("keys").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (!fifo)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(fifo) << "the driver never opened the device again";
    fifo.Reset();
    Write(Path("keys"), { { EV_KEY, KEY_VOLUMEDOWN, 1 } });
    std::optional<GpioEvent> got = waiting.get();
    ASSERT_TRUE(got);
    EXPECT_THAT(*got, IsEvent(PIO_EVENT_VOLUME_DOWN, 0));
}

TEST_F(InputKeysTest, ClosingTheHandleStillEndsAWaitAndTheQueueStillFeedsIt)
{
    ASSERT_TRUE(ce::GpioEventQueue::Post({ PIO_EVENT_VOLUME_UP, 0 }));
    std::optional<GpioEvent> queued = Next();
    ASSERT_TRUE(queued);
    EXPECT_THAT(*queued, IsEvent(PIO_EVENT_VOLUME_UP, 0)) << "termctl key works beside the devices";

    auto waiting = std::async(std::launch::async, [device = m_pio] {
        DWORD word = 0;
        DWORD returned = 0;
        return DeviceIoControl(device, IOCTL_PIO_WAIT_EVENT, nullptr, 0, &word, sizeof word, &returned, nullptr);
    });
    // The timeout shows that the ioctl is really blocked, so that the close below has a wait to
    // end.
    ASSERT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
    auto closed_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(CloseHandle(m_pio));
    m_pio = INVALID_HANDLE_VALUE;
    ASSERT_EQ(waiting.wait_for(kKeysHang), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    // The wait above allows ten seconds, so a close that never ends the wait and one that ends it
    // late fail at different lines.
    EXPECT_LT(std::chrono::steady_clock::now() - closed_at, 400ms) << "within the key monitor's stop";
}

// The same through a real input device, where the machine can make one.
TEST(InputKeysOnUinput, AVirtualDeviceIsGrabbedAndItsKeysArrive)
{
    ce::UniqueFd uinput(::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!uinput)
        GTEST_SKIP() << "no /dev/uinput on this machine (" << std::strerror(errno)
                     << "): the FIFO tests stand in for a device";
    // The event type and the key must be declared before UI_DEV_CREATE, as the kernel drops events
    // that a device did not announce.
    ASSERT_EQ(::ioctl(uinput.get(), UI_SET_EVBIT, EV_KEY), 0);
    ASSERT_EQ(::ioctl(uinput.get(), UI_SET_KEYBIT, KEY_VOLUMEUP), 0);
    uinput_setup setup {};
    setup.id.bustype = BUS_VIRTUAL;
    std::strcpy(setup.name, "terminal-test-keys");
    ASSERT_EQ(::ioctl(uinput.get(), UI_DEV_SETUP, &setup), 0);
    ASSERT_EQ(::ioctl(uinput.get(), UI_DEV_CREATE), 0);
    testing_support::TempDevice device;
    // Here the device is chosen by the name set in uinput_setup, so both strings must stay the
    // same.
    ce::GpioDriver::BindInput({ "name:terminal-test-keys" }, kBindings);
    ce::TerminalDevices::Install();
    // udev may make the node a moment after the device: the driver opens it
    // when /dev/input shows it.
    HANDLE pio = CreateFileW(u"PIO1:", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(pio, INVALID_HANDLE_VALUE);
    auto waiting = std::async(std::launch::async, [pio] {
        DWORD word = 0;
        DWORD returned = 0;
        DeviceIoControl(pio, IOCTL_PIO_WAIT_EVENT, nullptr, 0, &word, sizeof word, &returned, nullptr);
        return word;
    });
    // An event device hands events only to readers that already have it open, so a key sent before
    // the driver opens the node would be lost.
    std::this_thread::sleep_for(200ms);
    input_event events[2] {};
    events[0].type = EV_KEY;
    events[0].code = KEY_VOLUMEUP;
    events[0].value = 1;
    // Code and value stay zero, which makes this SYN_REPORT; readers get the key once the report
    // is complete.
    events[1].type = EV_SYN;
    ASSERT_EQ(::write(uinput.get(), events, sizeof events), static_cast<ssize_t>(sizeof events));
    ASSERT_EQ(waiting.wait_for(kKeysHang), std::future_status::ready);
    EXPECT_EQ(waiting.get(), PIO_EVENT_VOLUME_UP);
    CloseHandle(pio);
    ::ioctl(uinput.get(), UI_DEV_DESTROY);
    ce::GpioDriver::BindInput({}, {});
}

}

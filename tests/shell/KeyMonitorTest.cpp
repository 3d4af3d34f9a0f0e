#include "../platform/threads/ManualClock.h"
#include "DeviceTraceReader.h"
#include "MainWindowFixture.h"

#include "base/MessageCatalogue.h"
#include "platform/devices/BacklightDriver.h"
#include "platform/devices/GpioEventQueue.h"
#include "platform/devices/TerminalIoctl.h"
#include "platform/files/StreamDrivers.h"
#include "platform/threads/ThreadApi.h"
#include "settings/DeviceSettings.h"
#include "shell/KeyMonitor.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace launcher;
using ce::GpioEvent;
using launcher::settings::DeviceSettings;
using launcher::shell::KeyMonitor;
using testing_support::Delivery;
using testing_support::TraceOf;
using testing_support::Via;

// Host time, not device time. Only a test that is failing uses it up.
constexpr auto kPatience = std::chrono::seconds(15);

Delivery Posted(const char* window, UINT message, WPARAM wParam)
{
    return Delivery { window, message, wParam, 0, Via::Post };
}

// The key monitor between the "PIO1:" driver and a window standing in for
// the launcher's main window; the call program runs, hidden.
class KeyMonitorTest : public testing_support::MainWindowTest {
protected:
    KeyMonitorTest()
    {
        Configure();
        m_keys = m_programs.Start(u"Keys", true);
        m_programs.Start(u"Quilmet", true);
        EXPECT_TRUE(DeviceSettings::Instance().LoadConfiguration(m_keys, nullptr));
        // Drops what the setup itself put into the logs, so that they hold only what comes from
        // the monitor.
        m_programs.Clear();
    }
    // Ends the thread even when an ASSERT left the test early, while the windows of the base class
    // still exist.
    ~KeyMonitorTest() override { m_monitor.Stop(); }

    // What the monitor gave the windows, the main window's stand-in named
    // "Keys".
    std::vector<Delivery> Received() const
    {
        return testing_support::Deliveries(m_programs.Log({ WM_LAUNCHER_KEY, WM_KEY_WAKEUP, WM_CLOSE }));
    }

    // Handles messages until `count` have arrived from the monitor.
    bool WaitForDeliveries(std::size_t count)
    {
        // The message loop has to run in here, because a posted message reaches the log only once
        // its window handles it. The limit uses the host's clock, since device time may stand
        // still under a ManualClock.
        auto give_up = std::chrono::steady_clock::now() + kPatience;
        while (Received().size() < count) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            m_programs.RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // For requests the thread makes by itself: no messages are handled while waiting.
    static bool WaitForTrace(const std::string& device, const std::string& request, std::size_t count)
    {
        auto give_up = std::chrono::steady_clock::now() + kPatience;
        while (TraceOf(device, request).size() < count) {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    HWND m_keys { nullptr };
    KeyMonitor m_monitor;
};

TEST_F(KeyMonitorTest, EachEventGivesOneKeyCodeOrIsSettledByTheMonitorItself)
{
    // Every case ends with a volume-down press: what comes before it in
    // the windows' logs is what the case's events gave.
    const GpioEvent marker { PIO_EVENT_VOLUME_DOWN, 0 };
    const Delivery marker_key = Posted("Keys", WM_LAUNCHER_KEY, KEY_VOLUME_DOWN);
    // With the backlight off, the marker press comes back as a wake-up of the call program and not
    // as a key.
    const Delivery marker_wakeup = Posted("Quilmet", WM_KEY_WAKEUP, kKeyWakeupCode);
    struct Case {
        const char* what;
        std::vector<GpioEvent> events;
        bool camera_window;
        bool backlight_off;
        std::vector<Delivery> expected;
    };
    // The second number of an event is the level: 0 for pressed or camera on, 1 for released or
    // camera off. The word 0x28 is 0x08 and 0x20 together, call service and volume up, and gives
    // the first alone. With the backlight off, two wake-ups are expected for three events: one for
    // the press and one for the marker. The camera is the exception and reaches the main window
    // even then.
    const Case cases[] = {
        { "two keys at once: the call-service key only", { { 0x28, 0 } }, false, false,
            { Posted("Keys", WM_LAUNCHER_KEY, KEY_CALLSERVICE), marker_key } },
        { "the launcher key, pressed and released", { { PIO_EVENT_LAUNCHER, 0 }, { PIO_EVENT_LAUNCHER, 1 } }, false,
            false, { Posted("Keys", WM_LAUNCHER_KEY, KEY_LAUNCHER), marker_key } },
        { "volume up", { { PIO_EVENT_VOLUME_UP, 0 } }, false, false,
            { Posted("Keys", WM_LAUNCHER_KEY, KEY_VOLUME_UP), marker_key } },
        { "camera on without its window", { { PIO_EVENT_REARCAM, 0 } }, false, false,
            { Posted("Keys", WM_LAUNCHER_KEY, KEY_REARCAM), marker_key } },
        { "camera on while its window shows", { { PIO_EVENT_REARCAM, 0 } }, true, false, { marker_key } },
        { "camera off closes its window", { { PIO_EVENT_REARCAM, 1 } }, true, false,
            { Delivery { "RearCAM", WM_CLOSE, 0, 0, Via::Send }, marker_key } },
        { "camera off without its window", { { PIO_EVENT_REARCAM, 1 } }, false, false, { marker_key } },
        { "a press while the backlight is off wakes the call program; the release is dropped",
            { { PIO_EVENT_VOLUME_UP, 0 }, { PIO_EVENT_VOLUME_UP, 1 } }, false, true, { marker_wakeup, marker_wakeup } },
        { "the camera while the backlight is off", { { PIO_EVENT_REARCAM, 0 } }, false, true,
            { Posted("Keys", WM_LAUNCHER_KEY, KEY_REARCAM), marker_wakeup } },
        { "no known bit", { { 0x01, 0 }, { 0x80, 0 } }, false, false, { marker_key } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND camera = c.camera_window ? m_programs.Start(u"RearCAM", true) : nullptr;
        ce::BacklightDriver::SetValue(c.backlight_off ? 0 : ce::BacklightDriver::kFactoryValue);
        // Starting the camera window may have left messages in the logs, so they are cleared
        // before the monitor runs.
        m_programs.Clear();
        m_monitor.Start();
        for (const GpioEvent& event : c.events)
            ASSERT_TRUE(ce::GpioEventQueue::Post(event));
        ASSERT_TRUE(ce::GpioEventQueue::Post(marker));
        // The marker is posted last, so a delivery too many from the case's own events would stand
        // before it and break the comparison.
        EXPECT_TRUE(WaitForDeliveries(c.expected.size()));
        EXPECT_EQ(Received(), c.expected);
        m_monitor.Stop();
        EXPECT_EQ(m_monitor.RunState(), KeyMonitor::kLeft);
        // The next case may need the camera window to be absent.
        if (camera)
            m_programs.End(camera);
    }
}

// The signal goes a moment after it came, before the camera program the
// main window started for it has shown its window: the view is closed
// once it shows.
TEST_F(KeyMonitorTest, ACameraSignalThatGoesBeforeItsProgramShowsItsWindowClosesTheViewOnceItShows)
{
    m_monitor.Start();
    ASSERT_TRUE(ce::GpioEventQueue::Post({ PIO_EVENT_REARCAM, 0 }));
    ASSERT_TRUE(WaitForDeliveries(1));
    ASSERT_TRUE(ce::GpioEventQueue::Post({ PIO_EVENT_REARCAM, 1 }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    HWND camera = m_programs.Start(u"RearCAM", true);
    EXPECT_TRUE(WaitForDeliveries(2));
    const std::vector<Delivery> expected { Posted("Keys", WM_LAUNCHER_KEY, KEY_REARCAM),
        Delivery { "RearCAM", WM_CLOSE, 0, 0, Via::Send } };
    EXPECT_EQ(Received(), expected);
    m_monitor.Stop();
    m_programs.End(camera);
}

TEST_F(KeyMonitorTest, StartSetsUpTheCameraAndAsksForTheFiveEventsAndAnUnknownEventReadsNoByte)
{
    m_monitor.Start();
    EXPECT_EQ(m_monitor.RunState(), KeyMonitor::kRunning);
    ASSERT_TRUE(ce::GpioEventQueue::Post({ 0x01, 0 }));
    ASSERT_TRUE(ce::GpioEventQueue::Post({ PIO_EVENT_VOLUME_DOWN, 0 }));
    ASSERT_TRUE(WaitForDeliveries(1));

    std::vector<std::string> camera = TraceOf("CAM1:", "ioctl");
    ASSERT_EQ(camera.size(), 1u);
    EXPECT_NE(camera[0].find("\"code\":\"0x0101a004\""), std::string::npos) << camera[0];
    EXPECT_NE(camera[0].find("\"value\":28"), std::string::npos) << camera[0];
    std::vector<std::string> requests = TraceOf("PIO1:", "ioctl");
    // The request with the mask comes first, then the two waits that returned the posted events.
    // The thread goes on beside the test, so there may be more.
    ASSERT_GE(requests.size(), 3u);
    // 0x7C is 0x04 + 0x08 + 0x10 + 0x20 + 0x40, the bits of the five known events.
    EXPECT_NE(requests[0].find("\"mask\":\"0x0000007c\""), std::string::npos) << requests[0];
    EXPECT_NE(requests[1].find("\"event\":\"0x00000001\""), std::string::npos) << requests[1];
    // Only the volume key is asked for its level.
    std::vector<std::string> reads = TraceOf("PIO1:", "read");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_NE(reads[0].find("\"in\":\"03\""), std::string::npos) << reads[0];
}

TEST_F(KeyMonitorTest, StopWakesTheThreadWaitingInTheDriverWithoutWaitingOnTheClock)
{
    testing_support::ManualClock clock;
    m_monitor.Start();
    // The thread has asked for the events and waits for the next one.
    ASSERT_TRUE(WaitForTrace("PIO1:", "ioctl", 1));
    DWORD start = GetTickCount();
    m_monitor.Stop();
    EXPECT_EQ(GetTickCount() - start, 0u) << "device time passed: the thread was not woken";
    EXPECT_EQ(m_monitor.RunState(), KeyMonitor::kLeft) << "the thread left its loop by itself";
    EXPECT_FALSE(m_monitor.ThreadStarted());
    // One close in all: the handle is neither left open nor closed a second time.
    EXPECT_EQ(TraceOf("PIO1:", "close").size(), 1u);
}

// A "PIO1:" whose wait never returns, not even when its handle closes.
class StuckDriver : public ce::StreamObject {
public:
    // Static because the driver table makes the object and the test never holds a pointer to it.
    static inline std::atomic<bool> waiting { false };

    BOOL IoControl(DWORD code, const void*, DWORD, void*, DWORD, DWORD*) override
    {
        // Other requests succeed at once, so the thread gets as far as its first wait.
        if (code != IOCTL_PIO_WAIT_EVENT)
            return TRUE;
        // Set before the endless loop, so that the test can tell when the thread is inside the
        // driver.
        waiting = true;
        while (true)
            Sleep(1000);
    }
};

TEST_F(KeyMonitorTest, StopGivesUpOnAThreadThatNeverLeavesTheDriverAfterFourTurns)
{
    testing_support::ManualClock clock;
    ce::StreamDrivers::Register(u"PIO1:", [](DWORD, DWORD&) { return std::make_shared<StuckDriver>(); });
    // The flag outlives a single test, so it is cleared before the thread can set it.
    StuckDriver::waiting = false;
    m_monitor.Start();
    ASSERT_EQ(m_monitor.RunState(), KeyMonitor::kRunning);
    auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (!StuckDriver::waiting && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(StuckDriver::waiting) << "the thread waits in the driver";
    // Device time moves only while Stop waits.
    std::atomic<bool> stopped { false };
    // Stop waits in device time, which stands still under this clock unless it is advanced. This
    // thread moves it on by 10 at a time until Stop has returned.
    std::thread time([&] {
        while (!stopped) {
            clock.Advance(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    DWORD start = GetTickCount();
    m_monitor.Stop();
    DWORD waited = GetTickCount() - start;
    stopped = true;
    time.join();
    // The bound above leaves less than one turn of room for the time that passes around Stop's own
    // waits.
    EXPECT_GE(waited, 4 * KeyMonitor::kStopTurn);
    EXPECT_LT(waited, 5 * KeyMonitor::kStopTurn);
    EXPECT_EQ(m_monitor.RunState(), KeyMonitor::kStopRequested) << "the thread never left its loop";
    // Registered drivers are shared by the whole process, so the stuck one must not stay for the
    // next test.
    ce::TerminalDevices::Install();
}

TEST_F(KeyMonitorTest, WithoutTheDriverNoThreadStartsAndStopHasNothingToWaitFor)
{
    ce::StreamDrivers::Unregister(u"PIO1:");
    m_monitor.Start();
    EXPECT_FALSE(m_monitor.ThreadStarted());
    // The same state as after a Stop that gave up, so it does not tell whether a thread ever ran;
    // ThreadStarted does. The camera gets no request either, as its setup is not reached without
    // the driver.
    EXPECT_EQ(m_monitor.RunState(), KeyMonitor::kStopRequested);
    m_monitor.Stop();
    EXPECT_TRUE(TraceOf("CAM1:").empty()) << "nothing ran";
    ce::TerminalDevices::Install();
}

TEST(KeyCode, TheFirstKnownBitInTheDriversOrderGivesTheKey)
{
    struct Case {
        DWORD word;
        std::optional<WPARAM> key;
    };
    // The order is not that of the bits' size: 0x08 comes before 0x20, 0x20 before 0x40, and 0x04
    // last. So 0x64 gives volume up, and 0x44 gives volume down although 0x04 is the lower bit.
    // 0x83 and 0xFFFFFF83 hold none of the five known bits and give no key.
    const Case cases[] = {
        { 0x08, KEY_CALLSERVICE },
        { 0x10, KEY_LAUNCHER },
        { 0x20, KEY_VOLUME_UP },
        { 0x40, KEY_VOLUME_DOWN },
        { 0x04, KEY_REARCAM },
        { 0x28, KEY_CALLSERVICE },
        { 0x7C, KEY_CALLSERVICE },
        { 0x64, KEY_VOLUME_UP },
        { 0x44, KEY_VOLUME_DOWN },
        { 0x01, std::nullopt },
        { 0x83, std::nullopt },
        { 0xFFFFFF83, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyMonitor::KeyCodeOf(c.word), c.key) << std::hex << c.word;
}

}

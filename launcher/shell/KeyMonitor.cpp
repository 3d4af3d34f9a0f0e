#include "shell/KeyMonitor.h"

#include "base/MessageCatalogue.h"
#include "platform/devices/TerminalIoctl.h"
#include "platform/files/FileApi.h"
#include "platform/threads/ThreadApi.h"
#include "platform/window/WindowApi.h"
#include "settings/DeviceSettings.h"

#include <array>
#include <utility>

namespace launcher::shell {

namespace {

using settings::DeviceSettings;

constexpr const WCHAR* kKeyDevice = u"PIO1:";
constexpr const WCHAR* kCameraDevice = u"CAM1:";
// What the camera is set up with whenever the monitor starts.
constexpr DWORD kCameraSetUp = 28;
// How often the thread looks for a camera window still to come.
constexpr DWORD kCameraLook = 20;

// The event bits in the order they are looked at: one event word gives one
// key code, the first bit found.
struct EventKey {
    DWORD bit;
    WPARAM key_code;
};
constexpr std::array<EventKey, 5> kEventKeys { {
    { PIO_EVENT_CALLSERVICE, KEY_CALLSERVICE },
    { PIO_EVENT_LAUNCHER, KEY_LAUNCHER },
    { PIO_EVENT_VOLUME_UP, KEY_VOLUME_UP },
    { PIO_EVENT_VOLUME_DOWN, KEY_VOLUME_DOWN },
    { PIO_EVENT_REARCAM, KEY_REARCAM },
} };

// The events the driver is asked to report: every bit above.
constexpr DWORD kWantedEvents
    = PIO_EVENT_CALLSERVICE | PIO_EVENT_LAUNCHER | PIO_EVENT_VOLUME_UP | PIO_EVENT_VOLUME_DOWN | PIO_EVENT_REARCAM;

// The level byte: 0 while a key is held or the camera signal is on.
constexpr BYTE kActive = 0;
// GetBacklight while the backlight is off.
constexpr std::uint8_t kBacklightOff = 255;

}

KeyMonitor::~KeyMonitor()
{
    Stop();
}

std::optional<WPARAM> KeyMonitor::KeyCodeOf(DWORD eventWord)
{
    for (const EventKey& key : kEventKeys) {
        if (eventWord & key.bit)
            return key.key_code;
    }
    return std::nullopt;
}

void KeyMonitor::Start()
{
    if (m_thread)
        return;
    HANDLE device = CreateFileW(
        kKeyDevice, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return;
    m_shared->device = device;
    m_shared->run_state = kRunning;
    auto* holder = new std::shared_ptr<Shared>(m_shared);
    m_thread = CreateThread(nullptr, 0, &KeyMonitor::ThreadProc, holder, 0, nullptr);
    if (!m_thread) {
        delete holder;
        m_shared->run_state = kStopRequested;
        m_shared->device = INVALID_HANDLE_VALUE;
        CloseHandle(device);
    }
}

void KeyMonitor::Stop()
{
    HANDLE device = m_shared->device.load();
    if (device != INVALID_HANDLE_VALUE) {
        m_shared->run_state = kStopRequested;
        // A request waiting in the driver returns, failed, when its handle
        // closes.
        m_shared->device = INVALID_HANDLE_VALUE;
        CloseHandle(device);
        for (int turn = 1; turn <= kStopTurns && m_shared->run_state == kStopRequested; ++turn) {
            WaitForSingleObject(m_thread, kStopTurn);
            if (turn == kStopTurns && m_shared->run_state == kStopRequested)
                TerminateThread(m_thread, 0);
        }
    }
    if (m_thread) {
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
}

DWORD KeyMonitor::ThreadProc(LPVOID shared)
{
    std::unique_ptr<std::shared_ptr<Shared>> holder(static_cast<std::shared_ptr<Shared>*>(shared));
    std::shared_ptr<Shared> state = std::move(*holder);
    holder.reset();
    Run(*state);
    return 0;
}

void KeyMonitor::Run(Shared& shared)
{
    SetUpCamera();
    DWORD wanted = kWantedEvents;
    DWORD enabled = 0;
    DeviceIoControl(shared.device.load(), IOCTL_PIO_ENABLE_EVENTS, &wanted, sizeof wanted, &enabled, sizeof enabled,
        nullptr, nullptr);

    while (shared.run_state != kStopRequested) {
        // Waits in the driver until an event is pending, or fails once Stop
        // has closed the device.
        DWORD event_word = 0;
        DWORD returned = 0;
        if (!DeviceIoControl(shared.device.load(), IOCTL_PIO_WAIT_EVENT, nullptr, 0, &event_word, sizeof event_word,
                &returned, nullptr)
            || event_word == 0)
            continue;
        std::optional<WPARAM> key_code = KeyCodeOf(event_word);
        if (!key_code)
            continue;
        // The byte goes in holding the key code and comes back holding its
        // level.
        BYTE level = static_cast<BYTE>(*key_code);
        DWORD read = 0;
        ReadFile(shared.device.load(), &level, 1, &read, nullptr);
        HandleEvent(shared, *key_code, level);
    }
    shared.run_state = kLeft;
}

void KeyMonitor::SetUpCamera()
{
    HANDLE camera = CreateFileW(
        kCameraDevice, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (camera == INVALID_HANDLE_VALUE)
        return;
    DWORD set_up = kCameraSetUp;
    DeviceIoControl(camera, IOCTL_CAM_SETUP, &set_up, sizeof set_up, nullptr, 0, nullptr, nullptr);
    CloseHandle(camera);
}

HWND KeyMonitor::WaitForCameraWindow(const Shared& shared)
{
    for (DWORD waited = 0; waited < kCameraShowsWithin && shared.run_state == kRunning; waited += kCameraLook) {
        Sleep(kCameraLook);
        if (HWND camera = FindWindowW(nullptr, window_names::kRearCameraTitle))
            return camera;
    }
    return nullptr;
}

void KeyMonitor::HandleEvent(Shared& shared, WPARAM keyCode, BYTE level)
{
    // The settings exist for as long as the thread runs: the main window
    // loads them before it starts the monitor and stops the monitor before
    // it releases them.
    DeviceSettings& settings = DeviceSettings::Instance();
    if (keyCode == KEY_REARCAM) {
        HWND camera = FindWindowW(nullptr, window_names::kRearCameraTitle);
        if (level != kActive) {
            // The signal went before the program started for it showed its
            // window: the view it shows is closed all the same.
            if (!camera && shared.camera_asked)
                camera = WaitForCameraWindow(shared);
            shared.camera_asked = false;
            if (camera)
                SendNotifyMessageW(camera, WM_CLOSE, 0, 0);
            return;
        }
        // The camera view already shows.
        if (camera)
            return;
        if (HWND main_window = settings.MainWindow()) {
            PostMessageW(main_window, WM_LAUNCHER_KEY, KEY_REARCAM, 0);
            shared.camera_asked = true;
        }
        return;
    }

    // Keys act when pressed; releases are dropped.
    if (level != kActive)
        return;
    if (settings.GetBacklight() == kBacklightOff) {
        // The press only wakes the screen, through the call program.
        if (HWND call_program = FindWindowW(nullptr, window_names::kCallProgramTitle))
            PostMessageW(call_program, WM_KEY_WAKEUP, kKeyWakeupCode, 0);
        return;
    }
    if (HWND main_window = settings.MainWindow())
        PostMessageW(main_window, WM_LAUNCHER_KEY, keyCode, 0);
}

}

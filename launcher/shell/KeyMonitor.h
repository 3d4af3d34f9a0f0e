#pragma once

#include "platform/core/Win32Types.h"
#include "platform/window/WindowTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace launcher::shell {

// The terminal's hardware keys and rear-camera signal, watched on a thread
// of their own that waits in the "PIO1:" driver. Each event becomes a key
// code posted to the main window (WM_LAUNCHER_KEY); the thread settles two
// cases itself: the camera view is closed when the signal goes (a view
// asked for a moment before, whose program has not shown its window yet,
// once it shows, within kCameraShowsWithin), and while the backlight is
// off a key press wakes the call program instead. The thread only posts
// (or sends without waiting), so it never blocks on the main thread.
// Started and stopped by the main window on the main thread.
class KeyMonitor {
public:
    // RunState: 1 running, 0 stop requested (and before Start), -1 the
    // thread has left its loop.
    static constexpr std::int32_t kRunning = 1;
    static constexpr std::int32_t kStopRequested = 0;
    static constexpr std::int32_t kLeft = -1;

    // How long Stop waits for the thread, in turns of kStopTurn ms, before
    // it gives up on it.
    static constexpr int kStopTurns = 4;
    static constexpr DWORD kStopTurn = 100;
    // How long a camera program started for the signal may take to show
    // its window, when the signal goes before it does.
    static constexpr DWORD kCameraShowsWithin = 2000;

    KeyMonitor() = default;
    ~KeyMonitor();
    KeyMonitor(const KeyMonitor&) = delete;
    KeyMonitor& operator=(const KeyMonitor&) = delete;

    // Opens "PIO1:" and starts the thread. Without the driver no thread is
    // started: there would be nothing to wait in.
    void Start();
    // Ends the thread: closing the device wakes it; one that has not left
    // its loop after kStopTurns turns is terminated.
    void Stop();

    std::int32_t RunState() const { return m_shared->run_state.load(); }
    bool ThreadStarted() const { return m_thread != nullptr; }

    // The key code of an event word: the first of its recognised bits in
    // the driver's order of priority, or nothing.
    static std::optional<WPARAM> KeyCodeOf(DWORD eventWord);

private:
    // What the thread shares with the monitor. The thread holds it too: a
    // thread that Stop gave up on may run on for a moment after the
    // monitor is gone.
    struct Shared {
        // Read by the thread at each request; closed by Stop to wake it.
        std::atomic<HANDLE> device { INVALID_HANDLE_VALUE };
        // Written by both threads without a lock: each only reads the
        // other's writes.
        std::atomic<std::int32_t> run_state { kStopRequested };
        // The thread's own: the signal came and the view was asked of the
        // main window, with no camera window there yet.
        bool camera_asked { false };
    };

    static DWORD ThreadProc(LPVOID shared);
    static void Run(Shared& shared);
    static void SetUpCamera();
    static void HandleEvent(Shared& shared, WPARAM keyCode, BYTE level);
    // The camera's window once the program started for the signal shows
    // it; null when it does not within kCameraShowsWithin or the monitor
    // stops.
    static HWND WaitForCameraWindow(const Shared& shared);

    std::shared_ptr<Shared> m_shared { std::make_shared<Shared>() };
    HANDLE m_thread { nullptr };
};

}

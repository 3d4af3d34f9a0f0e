#pragma once

#include "platform/core/UniqueFd.h"
#include "platform/core/WakeEvent.h"
#include "platform/devices/GpioEventQueue.h"
#include "platform/devices/InputKeys.h"
#include "platform/files/StreamObject.h"

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace ce {

// "PIO1:", the terminal's keys and rear-camera signal. A wait request
// blocks until an event is pending in the queue (GpioEventQueue) and returns
// its word; the next 1-byte read returns that event's level. Closing the
// handle from another thread wakes a waiting request, which then fails. On
// a unit whose profile binds input devices, their keys and switches are
// events too (InputKeys), beside those of the queue.
class GpioDriver final : public StreamObject {
public:
    static std::shared_ptr<StreamObject> Open(DWORD access, DWORD& error);

    GpioDriver();

    BOOL Read(void* buffer, DWORD size, DWORD* done) override;
    BOOL IoControl(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned) override;
    void OnClose() override;

    // The input devices and codes that every "PIO1:" opened from now on
    // reads; no devices: the queue alone.
    static void BindInput(std::vector<std::string> devices, std::vector<InputKeys::Binding> bindings);

private:
    bool Ready() const { return m_wake.valid(); }
    std::optional<GpioEvent> WaitForEvent();
    void WatchQueue();
    // Blocks until the queue folder changes, the handle closes or a while
    // has passed.
    void Sleep();

    WakeEvent m_wake;
    std::unique_ptr<InputKeys> m_input;
    std::deque<GpioEvent> m_input_events;
    UniqueFd m_notify_fd;
    std::atomic<int> m_watch { -1 };
    std::atomic<bool> m_closed { false };
    // Level of the last event taken; inactive until the first one.
    std::atomic<BYTE> m_level { 1 };
};

}

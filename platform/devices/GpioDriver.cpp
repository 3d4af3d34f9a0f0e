/*
 * Serves "PIO1:", which delivers key and signal events from two sources: the event queue in the
 * device root and, when a profile binds them, real input devices. IoControl's wait request goes
 * through WaitForEvent, which looks at both sources and lets Sleep block until something may have
 * changed. The level of the event taken last is kept for Read. OnClose ends a wait that is still
 * running in another thread.
 */
#include "platform/devices/GpioDriver.h"

#include "platform/core/DeviceRoot.h"
#include "platform/devices/DeviceTrace.h"
#include "platform/devices/TerminalIoctl.h"

#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace ce {

namespace {

constexpr const char* kName = "PIO1:";

// How long a wait sleeps between two looks at the queue when the folder
// cannot be watched, and at most when it can (a folder removed and made
// again loses its watch).
constexpr int kPollMilliseconds = 20;
constexpr int kWatchedPollMilliseconds = 500;

struct InputBinding {
    std::mutex mutex;
    std::vector<std::string> devices;
    std::vector<InputKeys::Binding> bindings;
};

// Never destroyed, so a driver still in use while the process exits finds the mutex and the lists
// intact.
InputBinding& BoundInput()
{
    static InputBinding& bound = *new InputBinding;
    return bound;
}

}

// The constructor decides from these lists whether a driver has input devices at all, so the
// binding has to come before Open.
void GpioDriver::BindInput(std::vector<std::string> devices, std::vector<InputKeys::Binding> bindings)
{
    InputBinding& bound = BoundInput();
    std::lock_guard lock(bound.mutex);
    bound.devices = std::move(devices);
    bound.bindings = std::move(bindings);
}

std::shared_ptr<StreamObject> GpioDriver::Open(DWORD access, DWORD& error)
{
    DeviceTrace::Entry entry(kName, "open");
    entry.Hex("access", access);
    std::shared_ptr<GpioDriver> driver;
    if (DeviceRoot::HostPath().empty()) {
        error = ERROR_DEV_NOT_EXIST;
    } else {
        driver = std::make_shared<GpioDriver>();
        // A driver that is not ready is given up here, so callers get either a usable object or
        // null with error set.
        if (!driver->Ready()) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            driver.reset();
        }
    }
    entry.Result(driver != nullptr, error).Write();
    return driver;
}

GpioDriver::GpioDriver()
    : m_notify_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
{
    WatchQueue();
    InputBinding& bound = BoundInput();
    std::lock_guard lock(bound.mutex);
    if (!bound.devices.empty()) {
        m_input = std::make_unique<InputKeys>(bound.devices, bound.bindings);
        m_input->Service(m_input_events);
    }
}

// Leaves m_watch at -1 when the folder cannot be watched; the wait then falls back to short polls
// and tries again on each round. The mask covers files renamed into the folder as well as files
// written in place.
void GpioDriver::WatchQueue()
{
    if (!m_notify_fd)
        return;
    std::string folder = GpioEventQueue::HostFolder();
    m_watch = folder.empty()
        ? -1
        : ::inotify_add_watch(m_notify_fd.get(), folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE);
}

void GpioDriver::OnClose()
{
    // The flag is set before the wake-up, so that a woken WaitForEvent finds it and returns no
    // event.
    m_closed.store(true);
    m_wake.Signal();
    DeviceTrace::Entry(kName, "close").Write();
}

// Returns on a wake-up, a change or a timeout without saying which; WaitForEvent looks at
// everything again anyway.
void GpioDriver::Sleep()
{
    bool watched = m_watch >= 0;
    // poll skips negative descriptors, so without a watch the second slot stays in place and the
    // index 1 used below remains right. The input devices are appended behind it.
    std::vector<pollfd> fds { { m_wake.fd(), POLLIN, 0 }, { watched ? m_notify_fd.get() : -1, POLLIN, 0 } };
    if (m_input)
        m_input->AppendPollFds(fds);
    int result = ::poll(fds.data(), fds.size(), watched ? kWatchedPollMilliseconds : kPollMilliseconds);
    if (m_input)
        m_input->Service(m_input_events);
    if (result <= 0 || !(fds[1].revents & POLLIN))
        return;
    alignas(inotify_event) char buffer[4096];
    ssize_t got;
    // The descriptor does not block, so reading goes on until nothing is left; leftover notices
    // would end the next sleep at once.
    while ((got = ::read(m_notify_fd.get(), buffer, sizeof buffer)) > 0) {
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // The kernel sends IN_IGNORED when a watch is gone, for example because the folder was
            // removed.
            if (event->mask & IN_IGNORED)
                m_watch = -1;
            // Records vary in length: the header is 16 bytes, so a name field of 16 puts the next
            // record at offset 32.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (m_watch < 0)
        WatchQueue();
}

std::optional<GpioEvent> GpioDriver::WaitForEvent()
{
    while (!m_closed.load()) {
        if (m_watch < 0)
            WatchQueue();
        // Events from real keys go first and are handed out one per call; the rest wait in the
        // list.
        if (!m_input_events.empty()) {
            GpioEvent event = m_input_events.front();
            m_input_events.pop_front();
            return event;
        }
        // The watch is in place before the queue is looked at, so an event
        // posted in between still wakes the sleep below.
        if (auto event = GpioEventQueue::Take())
            return event;
        Sleep();
    }
    return std::nullopt;
}

BOOL GpioDriver::IoControl(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned)
{
    DeviceTrace::Entry entry(kName, "ioctl");
    entry.Hex("code", code).Number("in_size", in_size).Number("out_size", out_size);
    DWORD error = ERROR_SUCCESS;
    if (code == IOCTL_PIO_ENABLE_EVENTS) {
        // Every event is reported whatever the mask; the mask is only
        // recorded, so that a key monitor that ignores stray bits can be
        // seen doing so.
        if (!in || in_size < sizeof(DWORD)) {
            error = ERROR_INVALID_PARAMETER;
        } else {
            DWORD mask = 0;
            std::memcpy(&mask, in, sizeof mask);
            entry.Hex("mask", mask);
            if (out && out_size >= sizeof mask) {
                std::memcpy(out, &mask, sizeof mask);
                if (returned)
                    *returned = sizeof mask;
            }
        }
    } else if (code == IOCTL_PIO_WAIT_EVENT) {
        // Tested before the wait, or an event would be taken from the queue and then lost for want
        // of room.
        if (!out || out_size < sizeof(DWORD)) {
            error = ERROR_INVALID_PARAMETER;
        } else if (auto event = WaitForEvent()) {
            m_level.store(event->level);
            std::memcpy(out, &event->word, sizeof event->word);
            if (returned)
                *returned = sizeof event->word;
            entry.Hex("event", event->word).Number("level", event->level);
        } else {
            // No event means that the driver was closed during the wait.
            error = ERROR_OPERATION_ABORTED;
        }
    } else {
        error = ERROR_NOT_SUPPORTED;
    }
    // A wait is traced only once it ends, but its "time" is that of the request, since the entry
    // was made on arrival. Lines can thus stand out of time order.
    entry.Result(error == ERROR_SUCCESS, error).Write();
    return error == ERROR_SUCCESS ? TRUE : FailWith(error);
}

BOOL GpioDriver::Read(void* buffer, DWORD size, DWORD* done)
{
    DeviceTrace::Entry entry(kName, "read");
    entry.Number("size", size);
    DWORD count = 0;
    if (size > 0) {
        // The caller puts the key code it asks about into the byte; the
        // answer is the level of the event taken last.
        entry.Bytes("in", buffer, 1);
        // Loaded once, so the trace shows the very byte the caller gets even if a wait in another
        // thread stores a new level meanwhile. One byte is the most a read returns, whatever the
        // size.
        BYTE level = m_level.load();
        *static_cast<BYTE*>(buffer) = level;
        entry.Bytes("out", &level, 1);
        count = 1;
    }
    if (done)
        *done = count;
    entry.Result(true, 0).Write();
    return TRUE;
}

}

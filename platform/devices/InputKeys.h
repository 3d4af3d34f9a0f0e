#pragma once

#include "platform/core/UniqueFd.h"
#include "platform/devices/GpioEventQueue.h"

#include <chrono>
#include <deque>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

namespace ce {

// The keys and the camera signal of a unit, read from Linux input devices
// as the stream of `struct input_event` records each gives, and turned into
// the events of "PIO1:": a press is the key's bit with level 0, a release
// the bit with level 1; a switch turned on is level 0, off level 1. Key
// repeats are no new presses, and codes that are not bound are let go.
//
// A device is a path (/dev/input/by-path/...) or "name:NAME", the first
// input device of that name. A device node is grabbed, so that the keys
// reach only the terminal, a switch already on when it opens is reported
// at once, and a key already held is only noted; a FIFO stands in for a
// device without any of that. A device
// that goes (unplugged, a driver reloaded) is opened again when its folder
// shows it back, so nothing polls for it.
class InputKeys {
public:
    struct Binding {
        unsigned type { 0 }; // EV_KEY or EV_SW
        unsigned code { 0 };
        DWORD bit { 0 };
    };

    InputKeys(std::vector<std::string> devices, std::vector<Binding> bindings);
    ~InputKeys();
    InputKeys(const InputKeys&) = delete;
    InputKeys& operator=(const InputKeys&) = delete;

    // The descriptors to wait on; when one of them is ready, Service has
    // something to do.
    void AppendPollFds(std::vector<pollfd>& fds) const;
    // Takes what the devices have to say (without blocking) and opens the
    // devices that are missing (all of them the first time) when their
    // folders changed or a while has passed.
    void Service(std::deque<GpioEvent>& events);

    // How the device `given` stands, for a technician: "bound and working
    // (NAME)", "missing", "no permission" or "wrong type", with what was
    // found. `bindings` are checked against what the device can report.
    static bool Check(const std::string& given, const std::vector<Binding>& bindings, std::string& state);

private:
    struct Device {
        std::string given;
        std::string path; // the node opened, for a name the one found
        UniqueFd fd;
        bool is_node { false };
        std::string partial; // bytes of a record not yet whole
    };

    void WatchFolders();
    void OpenMissing(std::deque<GpioEvent>& events);
    bool Open(Device& device, std::deque<GpioEvent>& events);
    void Read(Device& device, std::deque<GpioEvent>& events);
    void Record(unsigned type, unsigned code, int value, std::deque<GpioEvent>& events);
    void ReportSwitches(const Device& device, std::deque<GpioEvent>& events); // and notes held keys
    void Resync(const Device& device, std::deque<GpioEvent>& events);
    // Whether each binding's key is down or switch on now, as the device
    // says; nothing where it cannot say (a FIFO).
    std::vector<std::optional<bool>> ActiveNow(const Device& device) const;

    std::vector<Device> m_devices;
    std::vector<Binding> m_bindings;
    // The level last reported for each binding.
    std::vector<int> m_state;
    UniqueFd m_notify;
    std::vector<std::string> m_watched;
    std::chrono::steady_clock::time_point m_last_try {};
};

}

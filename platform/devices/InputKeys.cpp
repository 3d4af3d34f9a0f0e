/*
 * Turns key and switch records, from Linux input devices or from FIFOs carrying the same records,
 * into GPIO events. The caller polls the descriptors of AppendPollFds and then calls Service,
 * which closes devices whose nodes went, reads the open ones and tries the missing ones again.
 * Read cuts the bytes into records, and Record maps them through the bindings and keeps each
 * binding's level in m_state, which Resync compares with the device after a loss. Nothing here
 * locks, so an object must be used by one thread at a time.
 */
#include "platform/devices/InputKeys.h"

#include <libevdev/libevdev.h>
#include <linux/input.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ce {

namespace {

constexpr const char* kNamePrefix = "name:";
constexpr const char* kInputFolder = "/dev/input";
// How often devices that are missing are looked for when no folder change
// says so (a folder that did not exist when the watches were placed).
constexpr auto kRetryInterval = std::chrono::seconds(2);

constexpr int kLevelActive = 0;
constexpr int kLevelInactive = 1;

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsName(const std::string& given)
{
    return given.starts_with(kNamePrefix);
}

std::string DeviceName(int fd)
{
    char name[256] {};
    // The last byte is kept back and stays zero, so that even a name filling the buffer is
    // terminated.
    if (::ioctl(fd, EVIOCGNAME(sizeof name - 1), name) < 0)
        return {};
    return name;
}

// A bit map as the evdev ioctls fill it, one bit for each code. Code 10 is bit 2 of byte 1; a code
// past the end counts as not set.
template <std::size_t Bits>
struct BitSet {
    unsigned char bytes[(Bits + 7) / 8] {};
    bool Has(unsigned bit) const { return bit < Bits && (bytes[bit / 8] >> (bit % 8)) & 1; }
};

// The first event node whose device has this name, or empty.
std::string FindByName(const std::string& name, const std::vector<std::string>& taken)
{
    std::vector<std::string> nodes;
    if (DIR* folder = ::opendir(kInputFolder)) {
        while (dirent* entry = ::readdir(folder)) {
            if (std::strncmp(entry->d_name, "event", 5) == 0)
                nodes.push_back(std::string(kInputFolder) + "/" + entry->d_name);
        }
        ::closedir(folder);
    }
    // Sorted as text, so the choice among devices of one name does not depend on the folder's
    // order; "event10" comes before "event2".
    std::sort(nodes.begin(), nodes.end());
    for (const std::string& node : nodes) {
        // Skipping nodes already in use lets two entries with the same name open two different
        // devices.
        if (std::find(taken.begin(), taken.end(), node) != taken.end())
            continue;
        UniqueFd fd(::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd && DeviceName(fd.get()) == name)
            return node;
    }
    return {};
}

}

InputKeys::InputKeys(std::vector<std::string> devices, std::vector<Binding> bindings)
    : m_bindings(std::move(bindings))
    , m_notify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
{
    for (std::string& given : devices) {
        Device device;
        device.given = std::move(given);
        m_devices.push_back(std::move(device));
    }
    // Levels share their index with m_bindings, so the two must keep the same size and order.
    m_state.assign(m_bindings.size(), kLevelInactive);
    WatchFolders();
}

InputKeys::~InputKeys() = default;

void InputKeys::WatchFolders()
{
    if (!m_notify)
        return;
    for (const Device& device : m_devices) {
        // The folder is watched and not the node, which may not exist yet.
        std::string folder = IsName(device.given) ? kInputFolder : FolderOf(device.given);
        if (std::find(m_watched.begin(), m_watched.end(), folder) != m_watched.end())
            continue;
        // IN_ATTRIB matters for a node whose permissions are set after its creation: an open
        // refused at first is tried again then.
        int watch = ::inotify_add_watch(
            m_notify.get(), folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM);
        if (watch >= 0)
            m_watched.push_back(folder);
    }
}

// The list has to be built anew for each wait, since Service closes and reopens descriptors and an
// old number may by then belong to another file.
void InputKeys::AppendPollFds(std::vector<pollfd>& fds) const
{
    if (m_notify)
        fds.push_back(pollfd { m_notify.get(), POLLIN, 0 });
    for (const Device& device : m_devices) {
        if (device.fd)
            fds.push_back(pollfd { device.fd.get(), POLLIN, 0 });
    }
}

void InputKeys::Service(std::deque<GpioEvent>& events)
{
    // Folder changes: a device that went is closed, and the missing ones
    // are looked for again.
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    ssize_t got = 0;
    // The descriptor does not block, so this empties the queue of changes and then ends.
    while (m_notify && (got = ::read(m_notify.get(), buffer, sizeof buffer)) > 0) {
        changed = true;
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) && event->len > 0) {
                for (Device& device : m_devices) {
                    // A device given by name is compared by the node it was opened at: one found
                    // at /dev/input/event3 is closed when "event3" goes.
                    if (device.fd && BaseName(IsName(device.given) ? device.path : device.given) == event->name)
                        device.fd.Reset();
                }
            }
            // The kernel has dropped a watch, as it does when the folder itself is deleted.
            // Forgetting all of them is harmless: adding a folder that is still watched returns
            // its existing watch.
            if (event->mask & IN_IGNORED)
                m_watched.clear();
            // Records differ in length, as the name that follows the header takes event->len
            // bytes, padding included.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // Reading comes before reopening, so that a device Read finds gone can be tried again in this
    // same pass when a try is due.
    for (Device& device : m_devices) {
        if (device.fd)
            Read(device, events);
    }
    // Devices in one folder share a watch, so this can hold even when nothing is missing;
    // WatchFolders then skips the folders it has.
    if (m_watched.size() < m_devices.size())
        WatchFolders();
    if (changed || m_last_try == std::chrono::steady_clock::time_point {}
        || std::chrono::steady_clock::now() - m_last_try > kRetryInterval)
        OpenMissing(events);
}

void InputKeys::OpenMissing(std::deque<GpioEvent>& events)
{
    m_last_try = std::chrono::steady_clock::now();
    for (Device& device : m_devices) {
        if (!device.fd)
            Open(device, events);
    }
}

bool InputKeys::Open(Device& device, std::deque<GpioEvent>& events)
{
    // Half a record left from the previous descriptor would shift all records of the new one.
    device.partial.clear();
    if (IsName(device.given)) {
        std::vector<std::string> taken;
        for (const Device& other : m_devices) {
            // Only open devices hold their node. This one is closed, so the node it had before may
            // be found again.
            if (other.fd)
                taken.push_back(other.path);
        }
        device.path = FindByName(device.given.substr(std::strlen(kNamePrefix)), taken);
        if (device.path.empty())
            return false;
    } else {
        device.path = device.given;
    }
    struct stat info {};
    if (::stat(device.path.c_str(), &info) != 0)
        return false;
    device.is_node = S_ISCHR(info.st_mode);
    if (!device.is_node && !S_ISFIFO(info.st_mode))
        return false;
    // A FIFO is held open for writing too, so that a writer that leaves is
    // no end of the stream.
    int mode = device.is_node ? O_RDONLY : O_RDWR;
    device.fd.Reset(::open(device.path.c_str(), mode | O_NONBLOCK | O_CLOEXEC));
    if (!device.fd)
        return false;
    // The grab keeps the device's events from other readers, and opening goes on if it is refused.
    // A FIFO has neither a grab nor a current state to ask for.
    if (device.is_node) {
        ::ioctl(device.fd.get(), EVIOCGRAB, 1);
        ReportSwitches(device, events);
    }
    return true;
}

void InputKeys::Read(Device& device, std::deque<GpioEvent>& events)
{
    char buffer[64 * sizeof(input_event)];
    while (true) {
        ssize_t got = ::read(device.fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Gone (ENODEV) or ended: opened again when it comes back.
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                device.fd.Reset();
            return;
        }
        device.partial.append(buffer, static_cast<std::size_t>(got));
        // A read from a FIFO can end inside a record. With records of 24 bytes, 60 bytes give 2
        // whole ones (48 bytes), and the other 12 wait in partial for the next read.
        std::size_t whole = device.partial.size() / sizeof(input_event) * sizeof(input_event);
        for (std::size_t offset = 0; offset < whole; offset += sizeof(input_event)) {
            input_event record {};
            // Copied out, because the bytes in the string need not be aligned for the structure.
            std::memcpy(&record, device.partial.data() + offset, sizeof record);
            if (record.type == EV_SYN && record.code == SYN_DROPPED) {
                // The kernel lost records: what is down now is asked.
                if (device.is_node)
                    Resync(device, events);
                continue;
            }
            Record(record.type, record.code, record.value, events);
        }
        device.partial.erase(0, whole);
    }
}

void InputKeys::Record(unsigned type, unsigned code, int value, std::deque<GpioEvent>& events)
{
    // A key held down repeats with value 2: no new press.
    if ((type != EV_KEY && type != EV_SW) || value < 0 || value > 1)
        return;
    // The search goes on after a match, so a code bound to several bits queues an event for each.
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        const Binding& binding = m_bindings[i];
        if (binding.type != type || binding.code != code)
            continue;
        // The sense is turned round: value 1 (down or on) becomes level 0, value 0 becomes level
        // 1.
        int level = value == 1 ? kLevelActive : kLevelInactive;
        m_state[i] = level;
        events.push_back(GpioEvent { binding.bit, static_cast<BYTE>(level) });
    }
}

// Gives one entry for each binding, in the order of m_bindings. An entry without a value means
// that the device did not answer the query, which is not the same as inactive.
std::vector<std::optional<bool>> InputKeys::ActiveNow(const Device& device) const
{
    BitSet<KEY_CNT> keys;
    BitSet<SW_CNT> switches;
    bool have_keys = ::ioctl(device.fd.get(), EVIOCGKEY(sizeof keys.bytes), keys.bytes) >= 0;
    bool have_switches = ::ioctl(device.fd.get(), EVIOCGSW(sizeof switches.bytes), switches.bytes) >= 0;
    std::vector<std::optional<bool>> active;
    for (const Binding& binding : m_bindings) {
        if (binding.type == EV_KEY)
            active.push_back(have_keys ? std::optional(keys.Has(binding.code)) : std::nullopt);
        else
            active.push_back(have_switches ? std::optional(switches.Has(binding.code)) : std::nullopt);
    }
    return active;
}

void InputKeys::ReportSwitches(const Device& device, std::deque<GpioEvent>& events)
{
    // A key already held is taken as held, without a press the driver
    // never saw; a switch already on is reported.
    std::vector<std::optional<bool>> active = ActiveNow(device);
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        if (!active[i].value_or(false))
            continue;
        // Storing the level without an event lets a later Resync notice that the key was let go.
        if (m_bindings[i].type == EV_KEY)
            m_state[i] = kLevelActive;
        else
            Record(EV_SW, m_bindings[i].code, 1, events);
    }
}

void InputKeys::Resync(const Device& device, std::deque<GpioEvent>& events)
{
    std::vector<std::optional<bool>> active = ActiveNow(device);
    for (std::size_t i = 0; i < m_bindings.size(); ++i) {
        // Only a difference is reported: a binding stored as active (0) that the device now calls
        // inactive queues level 1. Where the device gave no answer, the stored level stands.
        if (active[i] && (*active[i] ? kLevelActive : kLevelInactive) != m_state[i])
            Record(m_bindings[i].type, m_bindings[i].code, *active[i] ? 1 : 0, events);
    }
}

// Describes one configured device in words, through a descriptor of its own and without grabbing
// it. The result is true even when the device lacks some of the bound codes; the text then names
// them.
bool InputKeys::Check(const std::string& given, const std::vector<Binding>& bindings, std::string& state)
{
    std::string path = given;
    if (IsName(given)) {
        path = FindByName(given.substr(std::strlen(kNamePrefix)), {});
        if (path.empty()) {
            state = "missing (no input device is named \"" + given.substr(std::strlen(kNamePrefix)) + "\")";
            return false;
        }
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        state = "missing (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    // A FIFO is judged by its type alone and is not opened.
    if (S_ISFIFO(info.st_mode)) {
        state = "bound and working (a FIFO of input records)";
        return true;
    }
    if (!S_ISCHR(info.st_mode)) {
        state = "wrong type (neither an input device nor a FIFO)";
        return false;
    }
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        state = (errno == EACCES || errno == EPERM ? "no permission (" : "missing (")
            + std::string(std::strerror(errno)) + ")";
        return false;
    }
    std::string name = DeviceName(fd.get());
    // The name query doubles as the type test: a character device of another kind, such as
    // /dev/null, refuses it and leaves the name empty.
    if (name.empty()) {
        state = "wrong type (not an input device)";
        return false;
    }
    // Here the maps hold the codes that the device is able to report, not those active now. A
    // refused query leaves its map zero, so its codes count as lacking.
    BitSet<KEY_CNT> keys;
    BitSet<SW_CNT> switches;
    ::ioctl(fd.get(), EVIOCGBIT(EV_KEY, sizeof keys.bytes), keys.bytes);
    ::ioctl(fd.get(), EVIOCGBIT(EV_SW, sizeof switches.bytes), switches.bytes);
    std::string lacking;
    for (const Binding& binding : bindings) {
        bool has = binding.type == EV_KEY ? keys.Has(binding.code) : switches.Has(binding.code);
        // A missing code is no failure, because the bindings are shared by all devices and another
        // one may report it.
        if (!has) {
            const char* code_name = libevdev_event_code_get_name(binding.type, binding.code);
            lacking += (lacking.empty() ? "" : ", ") + std::string(code_name ? code_name : "?");
        }
    }
    state = "bound and working (\"" + name + "\" at " + path
        + (lacking.empty() ? "" : "; it cannot report " + lacking + ", bound on another device or not at all") + ")";
    return true;
}

}

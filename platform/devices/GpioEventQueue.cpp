#include "platform/devices/GpioEventQueue.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/HostIo.h"
#include "platform/devices/HostStateFile.h"
#include "platform/devices/TerminalIoctl.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ce {

namespace {

// A stamp that grows with every event posted by this process, and with the
// wall clock between processes.
unsigned long long NextStamp()
{
    static std::mutex mutex;
    static unsigned long long last = 0;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    unsigned long long stamp
        = static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    std::lock_guard lock(mutex);
    last = std::max(stamp, last + 1);
    return last;
}

std::vector<std::string> PendingNames(const std::string& folder)
{
    std::vector<std::string> names;
    ForEachHostEntry(folder, [&](std::string_view name) {
        if (name.size() > GpioEventQueue::kSuffix.size() && name.ends_with(GpioEventQueue::kSuffix))
            names.emplace_back(name);
    });
    std::sort(names.begin(), names.end());
    return names;
}

// An event file holds one short line; a longer one is no event, and is
// never read whole.
constexpr std::size_t kMaxEventBytes = 64;

// "0x00000020 0": the word and the level.
std::optional<GpioEvent> ParseEvent(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    unsigned long long word = std::strtoull(begin, &end, 0);
    if (end == begin || errno == ERANGE || word > 0xFFFFFFFFull)
        return std::nullopt;
    const char* level_begin = end;
    unsigned long long level = std::strtoull(level_begin, &end, 0);
    if (end == level_begin || level > 0xFF)
        return std::nullopt;
    return GpioEvent { static_cast<DWORD>(word), static_cast<BYTE>(level) };
}

}

std::string GpioEventQueue::HostFolder()
{
    std::string folder = DeviceRoot::StatePath(kFolderName);
    if (!folder.empty())
        ::mkdir(folder.c_str(), 0755);
    return folder;
}

bool GpioEventQueue::Post(GpioEvent event)
{
    std::string folder = HostFolder();
    if (folder.empty())
        return false;
    char name[96];
    std::snprintf(name, sizeof name, "/%020llu-%010d", NextStamp(), static_cast<int>(::getpid()));
    char text[32];
    std::snprintf(
        text, sizeof text, "0x%08x %u\n", static_cast<unsigned>(event.word), static_cast<unsigned>(event.level));
    std::string path = folder + name + std::string(kSuffix);
    return HostStateFile::Replace(path, text, HostStateFile::Durability::Transient);
}

std::optional<GpioEvent> GpioEventQueue::Take()
{
    std::string folder = HostFolder();
    if (folder.empty())
        return std::nullopt;
    for (const std::string& name : PendingNames(folder)) {
        std::string path = folder + "/" + name;
        std::string text;
        bool read = HostStateFile::Read(path, text, kMaxEventBytes);
        // Whoever removes the file owns the event; a file that holds no
        // event (or more than one could) is removed all the same, so that
        // it cannot block the queue.
        if (::unlink(path.c_str()) != 0)
            continue;
        if (!read)
            continue;
        if (auto event = ParseEvent(text))
            return event;
    }
    return std::nullopt;
}

DWORD GpioEventQueue::KeyBit(std::string_view name)
{
    struct Key {
        std::string_view name;
        DWORD bit;
    };
    static constexpr Key kKeys[] = {
        { "callservice", PIO_EVENT_CALLSERVICE },
        { "launcher", PIO_EVENT_LAUNCHER },
        { "volup", PIO_EVENT_VOLUME_UP },
        { "voldown", PIO_EVENT_VOLUME_DOWN },
        { "rearcam", PIO_EVENT_REARCAM },
    };
    for (const Key& key : kKeys) {
        if (key.name == name)
            return key.bit;
    }
    return 0;
}

}

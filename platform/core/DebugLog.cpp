/*
 * Appends debug text as UTF-8 to debug.log below the device root and, when asked, copies it to
 * stderr. One process-wide state, guarded by its mutex, holds the open descriptor, the root
 * generation it belongs to and the echo choice.
 */
#include "platform/core/DebugLog.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/HostIo.h"
#include "platform/core/UniqueFd.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace ce {

namespace {

struct LogState {
    std::mutex mutex;
    UniqueFd fd;
    std::uint64_t generation { 0 };
    // -1 means undecided: the first Write then reads CE_DEBUG_STDERR, unless SetEcho has already
    // stored 0 or 1.
    int echo { -1 };
};

LogState& State()
{
    static LogState state;
    return state;
}

}

void DebugLog::Write(WStringView text)
{
    std::string bytes = Utf8FromWide(text);
    LogState& state = State();
    std::uint64_t generation = DeviceRoot::Generation();
    std::lock_guard lock(state.mutex);
    if (state.echo < 0) {
        const char* env = std::getenv("CE_DEBUG_STDERR");
        state.echo = env && std::strcmp(env, "0") != 0 ? 1 : 0;
    }
    // The stored generation starts at 0 and DeviceRoot counts from 1, so the first Write opens the
    // file here too.
    if (state.generation != generation) {
        state.fd.Reset();
        std::string path = DeviceRoot::StatePath("debug.log");
        if (!path.empty())
            state.fd.Reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
        // Stored even when the open failed, so it is not tried again until the root changes.
        state.generation = generation;
    }
    if (state.fd)
        WriteAll(state.fd.get(), bytes);
    if (state.echo == 1)
        WriteAll(STDERR_FILENO, bytes);
}

void DebugLog::SetEcho(bool echo)
{
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.echo = echo ? 1 : 0;
}

std::string DebugLog::HostPath()
{
    return DeviceRoot::StatePath("debug.log");
}

}

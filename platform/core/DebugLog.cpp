#include "platform/core/DebugLog.h"

#include "platform/core/DeviceRoot.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace ce {

namespace {

struct LogState {
    std::mutex mutex;
    int fd { -1 };
    std::uint64_t generation { 0 };
    int echo { -1 };
};

LogState& State()
{
    static LogState state;
    return state;
}

void WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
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
    if (state.generation != generation) {
        if (state.fd >= 0)
            ::close(state.fd);
        state.fd = -1;
        std::string path = DeviceRoot::StatePath("debug.log");
        if (!path.empty())
            state.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        state.generation = generation;
    }
    if (state.fd >= 0)
        WriteAll(state.fd, bytes);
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

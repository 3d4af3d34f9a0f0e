/*
 * Keeps the one root folder of the process, from which the paths of the host-side state files are
 * built. The path comes from Set or, if nothing was set before the first question, from CE_ROOT; a
 * mutex guards it and a counter marks each call of Set.
 */
#include "platform/core/DeviceRoot.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

namespace ce {

namespace {

struct RootState {
    std::mutex mutex;
    std::string path;
    bool initialised { false };
    std::atomic<std::uint64_t> generation { 1 };
};

RootState& State()
{
    // Never destroyed: threads that run until the process ends (the child
    // reaper) still ask for the root while static objects are destroyed.
    static RootState& state = *new RootState;
    return state;
}

std::string Normalise(std::string path)
{
    if (path.empty())
        return path;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    std::string result = error ? path : absolute.lexically_normal().string();
    // A lone "/" stays as it is; "/a/b/" becomes "/a/b".
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

}

void DeviceRoot::Set(std::string host_path)
{
    RootState& state = State();
    std::lock_guard lock(state.mutex);
    state.path = Normalise(std::move(host_path));
    state.initialised = true;
    state.generation.fetch_add(1);
}

std::string DeviceRoot::HostPath()
{
    RootState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.initialised) {
        if (const char* env = std::getenv("CE_ROOT"))
            state.path = Normalise(env);
        // Set even without CE_ROOT, so the environment is looked at once only.
        state.initialised = true;
    }
    return state.path;
}

std::uint64_t DeviceRoot::Generation()
{
    // Settles a root from CE_ROOT first, because that choice does not raise the counter.
    HostPath();
    return State().generation.load();
}

std::string DeviceRoot::StatePath(std::string_view name)
{
    std::string root = HostPath();
    if (root.empty())
        return {};
    // Only this last level is created, so the root itself must already exist.
    std::string folder = root + "/" + std::string(kStateFolder);
    ::mkdir(folder.c_str(), 0755);
    return folder + "/" + std::string(name);
}

}

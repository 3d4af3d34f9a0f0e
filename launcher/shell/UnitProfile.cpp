/*
 * Reads a unit's device profile and either reports on its bindings or puts it in force for the
 * launcher. Both ways go through Read, which tells a failure on stderr and returns nothing, and
 * both turn that into kExitNoProfile. Use also passes the path on in CE_PROFILE, absolute where
 * realpath can resolve it, so that a started program with another working directory still finds
 * the file.
 */
#include "shell/UnitProfile.h"

#include "platform/core/DebugLog.h"
#include "platform/core/WideString.h"
#include "platform/devices/DeviceProfile.h"
#include "shell/CommandLine.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace launcher::shell {

namespace {

std::optional<ce::DeviceProfile> Read(const std::string& path)
{
    std::string error;
    std::optional<ce::DeviceProfile> profile = ce::DeviceProfile::Read(path, error);
    if (!profile)
        std::fprintf(stderr, "launcher: %s\n", error.c_str());
    return profile;
}

}

int UnitProfile::PrintDevices(const std::string& path)
{
    std::optional<ce::DeviceProfile> profile = Read(path);
    if (!profile)
        return CommandLine::kExitNoProfile;
    bool all_working = true;
    for (const std::string& line : profile->Check(all_working))
        std::printf("%s\n", line.c_str());
    return all_working ? 0 : CommandLine::kExitDeviceTrouble;
}

std::optional<int> UnitProfile::Use(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    std::optional<ce::DeviceProfile> profile = Read(path);
    if (!profile) {
        ce::DebugLog::Write(ce::WideFromUtf8("\r\nLauncher: cannot read the device profile \"" + path + "\""));
        return CommandLine::kExitNoProfile;
    }
    // Problems in a profile that could be read are only told; the start goes on.
    for (const std::string& problem : profile->problems)
        std::fprintf(stderr, "launcher: %s\n", problem.c_str());
    // The programs the launcher starts find the unit's volumes the same way.
    char absolute[PATH_MAX];
    ::setenv("CE_PROFILE", ::realpath(path.c_str(), absolute) ? absolute : path.c_str(), 1);
    ce::DeviceProfile::Apply(std::move(*profile));
    // Comes after Apply because it reads the active profile; it captures nothing from this call,
    // which may return first.
    std::thread([] {
        bool all_working = true;
        for (const std::string& line : ce::DeviceProfile::Active()->Check(all_working))
            ce::DebugLog::Write(ce::WideFromUtf8("\r\nDevice profile: " + line));
    }).detach();
    return std::nullopt;
}

}

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ce {

// The host folder that holds all state of the simulated terminal. CE paths
// map below it; `.device/` beside them keeps the host-side state (registry,
// device values, the debug log, the trace), outside the CE name space.
class DeviceRoot {
public:
    // Chosen by `--root DIR`; without it the environment variable CE_ROOT.
    static void Set(std::string host_path);

    // The absolute host path of the root, without a trailing slash; empty
    // when no root was set.
    static std::string HostPath();

    // A counter that changes whenever the root changes, so that caches of
    // host state can tell that they are stale.
    static std::uint64_t Generation();

    // ROOT/.device/NAME; the folder is created when missing. Empty when no
    // root is set.
    static std::string StatePath(std::string_view name);

    static constexpr std::string_view kStateFolder = ".device";
};

}

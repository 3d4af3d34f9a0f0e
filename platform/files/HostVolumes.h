#pragma once

#include "platform/core/WideString.h"

#include <optional>
#include <string>
#include <vector>

namespace ce {

// CE volumes (top folders: "\ResidentFlash", "\kaTrip", "\SDMMC", ...) that
// a unit keeps in host folders of their own instead of below the device
// root: the flash on a partition, the memory disk on a tmpfs, the SD card
// at its mount point. A path below a bound volume resolves below its host
// folder, with the same case rules as below the root.
//
// The SD card ("SDMMC") is there only while its host folder is a mounted
// file system, as the kernel lists them in /proc/self/mountinfo: an empty
// mount point is a slot without a card.
class HostVolumes {
public:
    struct Volume {
        WString name;
        std::string host_path; // absolute, without a trailing slash
    };

    // Binds the volumes for the life of the process (none: all below the
    // root). Called at start, before any path is resolved.
    static void Bind(std::vector<Volume> volumes);
    static const std::vector<Volume>& Bound();

    // The bound volume of this top folder name, or null.
    static const Volume* Find(WStringView name);

    // Whether the volume's folder can be used now (a card is in the slot).
    static bool Present(const Volume& volume);

    // The CE path of a host path below a bound volume or the root, with the
    // host's case; nullopt for a path outside both.
    static std::optional<WString> CePathOf(const std::string& host_path);

    // Whether `host_path` is listed as a mount point in `mountinfo` (the
    // text of /proc/self/mountinfo).
    static bool IsMountPoint(const std::string& host_path, std::string_view mountinfo);

    static constexpr std::u16string_view kCardVolume = u"SDMMC";
    // The memory disk: RAM on the device, which a power loss empties.
    static constexpr std::u16string_view kMemoryDiskVolume = u"kaTrip";
};

}

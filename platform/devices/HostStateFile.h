#pragma once

#include <string>
#include <string_view>

namespace ce {

// Whole-file access to the host-side state of the simulated terminal
// (ROOT/.device/...), shared by the registry and the device values.
class HostStateFile {
public:
    // False when the file is missing or cannot be read, when it is no
    // regular file (another program may leave a FIFO or a device under the
    // name, whose reading would block or never end) and when it holds more
    // than `max_bytes`.
    static bool Read(const std::string& host_path, std::string& content, std::size_t max_bytes = std::string::npos);

    enum class Durability { Synced, Transient };

    // Writes a new file beside the old one and renames it over the old one,
    // so that readers in other processes only ever find one whole version.
    // Synced state is on the storage first, so that a power loss leaves the
    // old version or the new one, and the rename follows it there a moment
    // later (FolderSyncs); transient state (a key event) need not be.
    static bool Replace(
        const std::string& host_path, std::string_view content, Durability durability = Durability::Synced);
};

}

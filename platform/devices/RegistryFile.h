#pragma once

#include "platform/devices/RegistryContent.h"

#include <functional>

namespace ce {

// The registry as one text file, ROOT/.device/registry.txt, shared by every
// process of the terminal. Each operation takes the registry lock
// (ROOT/.device/registry.lock, released by the system if a process dies),
// sees the file as it is, and a change replaces the file atomically before
// the lock is let go, so a change made by another process is seen by the
// next call. What the file holds is parsed again only when its text changed. A terminal without the file starts from
// the factory registry.
class RegistryFile {
public:
    // Win32 registry result codes: ERROR_SUCCESS or the failure.
    using Reader = std::function<LONG(const RegistryContent&)>;
    using Writer = std::function<LONG(RegistryContent&, bool& changed)>;

    static LONG Read(const Reader& reader);
    // The file is written only when the writer succeeds and says it changed
    // something.
    static LONG Update(const Writer& writer);

    static std::string HostPath();

    static constexpr std::string_view kFileName = "registry.txt";
    static constexpr std::string_view kLockName = "registry.lock";
};

}

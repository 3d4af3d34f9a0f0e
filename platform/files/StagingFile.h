#pragma once

#include "platform/core/UniqueFd.h"

#include <string>
#include <sys/types.h>

namespace ce {

// A file written out of sight, in the host state folder, and moved under
// its real name in one step when complete. Only possible when the state
// folder lies on the same host file system as the destination; otherwise
// the staging file is not active and callers write in place.
class StagingFile {
public:
    // `destination_device` is the host file system of the destination;
    // kNoDevice makes a staging file that is not active.
    explicit StagingFile(dev_t destination_device);
    static constexpr dev_t kNoDevice = static_cast<dev_t>(-1);
    ~StagingFile();
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;

    bool active() const { return m_active; }

    // A new, empty staging file open for writing; none on failure.
    UniqueFd Open();

    // Gives the staging file its real name; `no_replace` fails (EEXIST)
    // when the destination exists meanwhile.
    bool MoveTo(const std::string& destination, bool no_replace);

    void Discard();

private:
    bool m_active { false };
    std::string m_path;
};

}

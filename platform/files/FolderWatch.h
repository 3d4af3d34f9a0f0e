#pragma once

#include "platform/core/UniqueFd.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace ce {

// The host's reports of changes to the entries of folders, made by any
// process (one inotify instance). The host may refuse them (its limits
// reached, or no support): then usable() is false and Add gives -1.
class FolderWatch {
public:
    FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool usable() const { return static_cast<bool>(m_fd); }

    // A watch on the entries of a host folder, or -1. The same folder
    // always gives the same watch. With `contents`, writes to its files are
    // reported too.
    int Add(const std::string& folder, bool contents = false);
    void Remove(int watch);

    struct Change {
        enum class Kind {
            Added,      // `name` appeared in the watched folder
            Removed,    // `name` left it
            Written,    // `name` was written to (with `contents` only)
            FolderGone, // the folder itself was deleted or moved; its watch ends
            Lost,       // reports were dropped: every watch must be taken again
        };
        Kind kind;
        int watch;
        std::string name;
    };

    // The changes reported since the last call, in the order they were
    // made. Reports are lost when the host's queue overflowed, and in a
    // forked child, which shares the instance with its parent.
    std::vector<Change> Take();

private:
    UniqueFd m_fd;
    pid_t m_owner { 0 };
};

}

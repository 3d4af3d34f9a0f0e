#pragma once

#include <string>

namespace ce {

// Folder syncs that need not hold up their caller: after a new version of a
// host state file has been renamed into place, the rename reaches the
// storage on a thread of its own a moment later. Until then a power loss
// leaves the old version, which a state file is allowed to come back as;
// the new one is on the storage already, and every reader sees it at once.
// Syncs still due when the process ends are made before it goes.
class FolderSyncs {
public:
    static void Later(const std::string& host_folder);
};

}

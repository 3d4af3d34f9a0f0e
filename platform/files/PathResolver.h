#pragma once

#include "platform/files/CePath.h"

#include <string>
#include <sys/stat.h>

namespace ce {

// Where a CE path lives on the host, found without regard to case. Existing
// components keep their host case; a missing last component keeps the case
// it was given, so a new file or folder is created as named.
struct ResolvedPath {
    CePath ce;
    std::string host;        // full host path
    std::string parent_host; // host folder holding the last component
    std::string leaf;        // host name of the last component
    bool exists { false };
    bool parent_exists { false };
    bool is_root { false };
    struct stat info {};
    dev_t parent_device { 0 }; // host file system of the folder, when it exists
    // The entry lies inside the memory disk ("\kaTrip\..."), whose contents a
    // power loss takes away; the memory disk's own folder does not.
    bool on_memory_disk { false };

    bool IsDirectory() const { return exists && S_ISDIR(info.st_mode); }
    bool IsFile() const { return exists && !S_ISDIR(info.st_mode); }

    // ERROR_FILE_NOT_FOUND when only the last component is missing,
    // ERROR_PATH_NOT_FOUND when a folder on the way is.
    DWORD MissingError() const;
};

// False, with the last error set, when the path is malformed or no device
// root is set. A path that does not exist resolves successfully with
// `exists` false. The host state folder is outside the CE name space.
bool ResolvePath(WStringView path, ResolvedPath& out, bool allow_wildcards = false);

// Whether the read-only attribute is set: the owner's write bit is clear.
// The host layer honours it for every caller, root included.
inline bool IsReadOnly(const struct stat& info)
{
    return (info.st_mode & S_IWUSR) == 0;
}

}

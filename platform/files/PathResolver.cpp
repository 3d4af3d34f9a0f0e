#include "platform/files/PathResolver.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/LastError.h"
#include "platform/files/DirectoryCache.h"

namespace ce {

namespace {

bool IsStateFolder(const CePath& path)
{
    if (path.IsRoot())
        return false;
    return EqualsIgnoreCase(path.components().front(), u".device");
}

}

DWORD ResolvedPath::MissingError() const
{
    return parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

bool ResolvePath(WStringView path, ResolvedPath& out, bool allow_wildcards)
{
    out = ResolvedPath {};
    std::string root = DeviceRoot::HostPath();
    if (root.empty()) {
        SetLastError(ERROR_NOT_READY);
        return false;
    }
    if (!out.ce.Parse(path, allow_wildcards))
        return false;

    const auto& parts = out.ce.components();
    if (parts.empty()) {
        out.is_root = true;
        out.host = root;
        out.parent_host = root;
        out.exists = ::stat(root.c_str(), &out.info) == 0;
        out.parent_exists = out.exists;
        if (!out.exists)
            SetLastError(ERROR_NOT_READY);
        return out.exists;
    }
    if (IsStateFolder(out.ce)) {
        // Reported as missing; creating it is refused by the callers.
        out.parent_host = root;
        out.leaf = Utf8FromWide(parts.front());
        out.host = root + "/" + out.leaf;
        out.parent_exists = parts.size() == 1;
        return true;
    }

    std::string parent = root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        parent += "/" + Utf8FromWide(parts[i]);
    std::string leaf = Utf8FromWide(parts.back());

    // Fast path: the names as given exist (the usual case).
    std::string exact = parent + "/" + leaf;
    if (::stat(exact.c_str(), &out.info) == 0) {
        out.host = exact;
        out.parent_host = parent;
        out.leaf = leaf;
        out.exists = true;
        out.parent_exists = true;
        out.parent_device = out.info.st_dev;
        return true;
    }

    struct stat folder {};
    bool parent_found = ::stat(parent.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode);
    if (!parent_found) {
        // Walk the folders one by one, matching each without regard to case.
        parent = root;
        if (::stat(parent.c_str(), &folder) != 0) {
            SetLastError(ERROR_NOT_READY);
            return false;
        }
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            std::string next = parent + "/" + Utf8FromWide(parts[i]);
            struct stat next_stat {};
            if (::stat(next.c_str(), &next_stat) != 0) {
                auto actual = DirectoryCache::Instance().Find(parent, folder, parts[i], next_stat);
                if (!actual) {
                    out.host = exact;
                    out.parent_host = parent;
                    out.leaf = leaf;
                    return true;
                }
                next = parent + "/" + *actual;
            }
            if (!S_ISDIR(next_stat.st_mode)) {
                out.host = exact;
                return true;
            }
            parent = std::move(next);
            folder = next_stat;
        }
    }

    out.parent_host = parent;
    out.parent_exists = true;
    out.parent_device = folder.st_dev;
    if (allow_wildcards && HasWildcards(parts.back())) {
        out.leaf = leaf;
        out.host = parent + "/" + leaf;
        return true;
    }
    if (auto actual = DirectoryCache::Instance().Find(parent, folder, parts.back(), out.info)) {
        out.host = parent + "/" + *actual;
        out.leaf = *actual;
        out.exists = true;
        return true;
    }
    out.leaf = leaf;
    out.host = parent + "/" + leaf;
    return true;
}

}

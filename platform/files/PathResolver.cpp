#include "platform/files/PathResolver.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/LastError.h"
#include "platform/files/DirectoryCache.h"
#include "platform/files/HostVolumes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace ce {

namespace {

bool IsStateFolder(const CePath& path)
{
    if (path.IsRoot())
        return false;
    return EqualsIgnoreCase(path.components().front(), u".device");
}

// The device root itself, which exists while the device is ready.
bool ResolveRoot(const std::string& root, ResolvedPath& out)
{
    out.is_root = true;
    out.host = root;
    out.parent_host = root;
    out.exists = ::stat(root.c_str(), &out.info) == 0;
    out.parent_exists = out.exists;
    if (!out.exists)
        SetLastError(ERROR_NOT_READY);
    return out.exists;
}

// The host state folder and what is in it are reported as missing;
// creating them is refused by the callers.
void ResolveStateFolder(const std::string& root, ResolvedPath& out)
{
    const auto& parts = out.ce.components();
    out.parent_host = root;
    out.leaf = Utf8FromWide(parts.front());
    out.host = root + "/" + out.leaf;
    out.parent_exists = parts.size() == 1;
}

// A bound volume's own folder, or anything below a volume that is not there
// (a card slot without a card): the volume stands in the root as a folder
// that exists only while it is there.
void ResolveVolume(
    const std::string& root, const HostVolumes::Volume& volume, const std::vector<WString>& below, ResolvedPath& out)
{
    out.host = volume.host_path;
    for (const WString& part : below)
        out.host += "/" + Utf8FromWide(part);
    if (!below.empty()) {
        // Below a volume that is not there: a folder on the way is missing.
        out.leaf = Utf8FromWide(below.back());
        out.parent_host = out.host.substr(0, out.host.rfind('/'));
        return;
    }
    out.parent_host = root;
    out.leaf = Utf8FromWide(volume.name);
    out.parent_exists = true;
    struct stat root_info {};
    if (::stat(root.c_str(), &root_info) == 0)
        out.parent_device = root_info.st_dev;
    out.exists = HostVolumes::Present(volume) && ::stat(volume.host_path.c_str(), &out.info) == 0;
}

// The host names of a path as it was given: the folder that holds its
// last component, that component, and the two joined.
struct NamesAsGiven {
    std::string parent;
    std::string leaf;
    std::string path;
};

NamesAsGiven HostNamesAsGiven(const std::string& root, const std::vector<WString>& parts)
{
    NamesAsGiven given;
    given.parent = root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        given.parent += "/" + Utf8FromWide(parts[i]);
    given.leaf = Utf8FromWide(parts.back());
    given.path = given.parent + "/" + given.leaf;
    return given;
}

// Fast path: the names as given exist (the usual case).
bool ResolveAsGiven(const NamesAsGiven& given, ResolvedPath& out)
{
    if (::stat(given.path.c_str(), &out.info) != 0)
        return false;
    out.host = given.path;
    out.parent_host = given.parent;
    out.leaf = given.leaf;
    out.exists = true;
    out.parent_exists = true;
    out.parent_device = out.info.st_dev;
    return true;
}

// A host folder and a fresh stat of it.
struct Folder {
    std::string host;
    struct stat info {};
};

// How the search for the folder that holds the last component ended.
enum class ParentSearch {
    Found,   // the folder is found
    Missing, // a folder on the way is missing or is a file: the path is resolved
    Failed,  // the device root is gone: the last error is set
};

// The folders that walks of this thread found without regard to case, by
// the host names as they were given for them, the latest first. The files
// of a folder are mostly looked up one after the other, and a tree copy
// names each of them, and each folder below, from a folder spelt otherwise
// than it is stored ("\Residentflash"): each then takes one look at the
// deepest folder on its way that was found before instead of a walk from
// the root. A folder is taken only while the same folder stands at its
// host path and none stands at the name as given (a name as given wins, as
// in the walk). Kept per thread, so that threads copying at once never
// wait for it.
struct WalkedFolder {
    std::string given;
    std::string host;
    dev_t device { 0 };
    ino_t inode { 0 };
};

constexpr std::size_t kWalkedFolders = 16;

struct WalkedFolders {
    std::vector<WalkedFolder> latest_first;

    void Remember(const std::string& given, const Folder& folder)
    {
        std::erase_if(latest_first, [&](const WalkedFolder& walked) { return walked.given == given; });
        if (latest_first.size() >= kWalkedFolders)
            latest_first.pop_back();
        latest_first.insert(
            latest_first.begin(), WalkedFolder { given, folder.host, folder.info.st_dev, folder.info.st_ino });
    }

    // The deepest folder remembered on the way to `given_parent` that still
    // holds, and how many folders of the path it stands for; none when no
    // remembered folder does. `given_parent` itself is known not to be
    // there as given.
    std::optional<std::size_t> Take(const std::string& root, const std::string& given_parent, Folder& folder)
    {
        const WalkedFolder* deepest = nullptr;
        for (const WalkedFolder& walked : latest_first) {
            const bool on_the_way = given_parent.size() >= walked.given.size()
                && given_parent.compare(0, walked.given.size(), walked.given) == 0
                && (given_parent.size() == walked.given.size() || given_parent[walked.given.size()] == '/');
            if (on_the_way && (!deepest || walked.given.size() > deepest->given.size()))
                deepest = &walked;
        }
        if (!deepest)
            return std::nullopt;
        struct stat info {};
        if (::stat(deepest->host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_dev != deepest->device
            || info.st_ino != deepest->inode)
            return std::nullopt;
        struct stat as_given {};
        if (deepest->given.size() != given_parent.size() && ::stat(deepest->given.c_str(), &as_given) == 0)
            return std::nullopt;
        folder.host = deepest->host;
        folder.info = info;
        return static_cast<std::size_t>(std::count(deepest->given.begin() + static_cast<std::ptrdiff_t>(root.size()),
            deepest->given.end(), '/'));
    }
};

thread_local WalkedFolders t_walked;

// Walks the folders one by one from the `from`-th, in `parent`, matching
// each without regard to case.
ParentSearch WalkToParent(const std::vector<WString>& parts, std::size_t from, const NamesAsGiven& given,
    Folder& parent, ResolvedPath& out)
{
    // Where each folder's name as given ends in `given.parent`.
    std::vector<std::size_t> ends;
    for (std::size_t at = given.parent.size(); ends.size() + 1 < parts.size();) {
        ends.insert(ends.begin(), at);
        at = given.parent.rfind('/', at - 1);
    }
    for (std::size_t i = from; i + 1 < parts.size(); ++i) {
        std::string next = parent.host + "/" + Utf8FromWide(parts[i]);
        struct stat next_stat {};
        if (::stat(next.c_str(), &next_stat) != 0) {
            auto actual = DirectoryCache::Instance().Find(parent.host, parent.info, parts[i], next_stat);
            if (!actual) {
                out.host = given.path;
                out.parent_host = parent.host;
                out.leaf = given.leaf;
                return ParentSearch::Missing;
            }
            next = parent.host + "/" + *actual;
        }
        if (!S_ISDIR(next_stat.st_mode)) {
            out.host = given.path;
            return ParentSearch::Missing;
        }
        parent.host = std::move(next);
        parent.info = next_stat;
        const std::string given_here = given.parent.substr(0, ends[i]);
        if (given_here != parent.host)
            t_walked.Remember(given_here, parent);
    }
    return ParentSearch::Found;
}

// The folder that holds the last component: the one named as given when
// it exists, else the one the walk finds. `as_given` tells which.
ParentSearch FindParent(const std::string& root, const std::vector<WString>& parts, const NamesAsGiven& given,
    Folder& parent, ResolvedPath& out, bool& as_given)
{
    parent.host = given.parent;
    as_given = ::stat(parent.host.c_str(), &parent.info) == 0 && S_ISDIR(parent.info.st_mode);
    if (as_given)
        return ParentSearch::Found;
    std::size_t from = 0;
    if (std::optional<std::size_t> covered = t_walked.Take(root, given.parent, parent)) {
        from = *covered;
    } else {
        parent.host = root;
        if (::stat(parent.host.c_str(), &parent.info) != 0) {
            SetLastError(ERROR_NOT_READY);
            return ParentSearch::Failed;
        }
    }
    return WalkToParent(parts, from, given, parent, out);
}

// The last component in its folder: a pattern as it stands, an existing
// entry in its host case, a missing one as it was given. In a folder found
// without regard to case, the name as given is looked for first, as the
// walk does for each folder on the way; in the folder as given, the names
// as given have been looked for already.
void ResolveLeaf(
    const Folder& parent, bool parent_as_given, const std::string& leaf, bool allow_wildcards, ResolvedPath& out)
{
    const WString& name = out.ce.components().back();
    out.parent_host = parent.host;
    out.parent_exists = true;
    out.parent_device = parent.info.st_dev;
    if (allow_wildcards && HasWildcards(name)) {
        out.leaf = leaf;
        out.host = parent.host + "/" + leaf;
        return;
    }
    if (!parent_as_given) {
        std::string as_given = parent.host + "/" + leaf;
        if (::stat(as_given.c_str(), &out.info) == 0) {
            out.host = std::move(as_given);
            out.leaf = leaf;
            out.exists = true;
            return;
        }
    }
    if (auto actual = DirectoryCache::Instance().Find(parent.host, parent.info, name, out.info)) {
        out.host = parent.host + "/" + *actual;
        out.leaf = *actual;
        out.exists = true;
        return;
    }
    out.leaf = leaf;
    out.host = parent.host + "/" + leaf;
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
    if (out.ce.IsRoot())
        return ResolveRoot(root, out);
    if (IsStateFolder(out.ce)) {
        ResolveStateFolder(root, out);
        return true;
    }
    out.on_memory_disk = out.ce.components().size() > 1
        && EqualsIgnoreCase(out.ce.components().front(), HostVolumes::kMemoryDiskVolume);

    // A volume the unit keeps in a folder of its own stands for the root of
    // the path's other components.
    std::string base = root;
    const std::vector<WString>* parts = &out.ce.components();
    std::vector<WString> below_volume;
    if (const HostVolumes::Volume* volume = HostVolumes::Find(parts->front())) {
        below_volume.assign(parts->begin() + 1, parts->end());
        if (below_volume.empty() || !HostVolumes::Present(*volume)) {
            ResolveVolume(root, *volume, below_volume, out);
            return true;
        }
        base = volume->host_path;
        parts = &below_volume;
    }

    NamesAsGiven given = HostNamesAsGiven(base, *parts);
    if (ResolveAsGiven(given, out))
        return true;
    Folder parent;
    bool parent_as_given = false;
    ParentSearch search = FindParent(base, *parts, given, parent, out, parent_as_given);
    if (search != ParentSearch::Found)
        return search == ParentSearch::Missing;
    ResolveLeaf(parent, parent_as_given, given.leaf, allow_wildcards, out);
    return true;
}

}

#include "platform/files/FileApi.h"

#include "platform/core/HostIo.h"
#include "platform/core/UniqueFd.h"
#include "platform/files/HostFile.h"
#include "platform/files/PathResolver.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// An open search: the matching names of one folder, read when the search
// starts; each entry's details are taken when it is handed out, and an
// entry that vanished meanwhile is passed over. The entries are looked up
// in the folder held open, not by their full paths: a walk over a tree
// takes every file's details, and the host would otherwise walk the whole
// path again for each of them.
class FileSearch final : public ce::KernelObject {
public:
    FileSearch(ce::UniqueFd folder, std::vector<std::string> names)
        : m_folder(std::move(folder))
        , m_names(std::move(names))
    {
    }

    bool Next(WIN32_FIND_DATAW& data)
    {
        while (m_next < m_names.size()) {
            const std::string& name = m_names[m_next++];
            if (Fill(m_folder.get(), name, data))
                return true;
        }
        return false;
    }

    static bool Fill(int folder_fd, const std::string& name, WIN32_FIND_DATAW& data)
    {
        // One call gives every detail, the creation time included.
        struct statx info {};
        if (::statx(folder_fd, name.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
            return false;
        ce::WString wide = ce::WideFromUtf8(name);
        if (wide.size() >= MAX_PATH)
            return false;
        bool folder = S_ISDIR(info.stx_mode);
        std::memset(&data, 0, sizeof(data));
        data.dwFileAttributes = folder
            ? FILE_ATTRIBUTE_DIRECTORY
            : (FILE_ATTRIBUTE_ARCHIVE | ((info.stx_mode & S_IWUSR) ? 0 : FILE_ATTRIBUTE_READONLY));
        auto time = [](const statx_timestamp& t) { return ce::FileTimeFromTimespec(timespec { t.tv_sec, t.tv_nsec }); };
        bool has_birth = (info.stx_mask & STATX_BTIME) != 0;
        // Without a recorded birth time the oldest time known stands in.
        const statx_timestamp& oldest = (info.stx_ctime.tv_sec < info.stx_mtime.tv_sec
                                            || (info.stx_ctime.tv_sec == info.stx_mtime.tv_sec
                                                && info.stx_ctime.tv_nsec < info.stx_mtime.tv_nsec))
            ? info.stx_ctime
            : info.stx_mtime;
        data.ftCreationTime = time(has_birth ? info.stx_btime : oldest);
        data.ftLastAccessTime = time(info.stx_atime);
        data.ftLastWriteTime = time(info.stx_mtime);
        if (!folder) {
            data.nFileSizeHigh = static_cast<DWORD>(info.stx_size >> 32);
            data.nFileSizeLow = static_cast<DWORD>(info.stx_size & 0xFFFFFFFF);
        }
        data.dwOID = static_cast<DWORD>(info.stx_ino);
        std::memcpy(data.cFileName, wide.data(), wide.size() * sizeof(WCHAR));
        return true;
    }

private:
    ce::UniqueFd m_folder;
    std::vector<std::string> m_names;
    std::size_t m_next { 0 };
};

}

HANDLE FindFirstFileW(LPCWSTR fileName, WIN32_FIND_DATAW* findData)
{
    if (!fileName || !findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    ce::ResolvedPath path;
    if (!ce::ResolvePath(fileName, path, true))
        return INVALID_HANDLE_VALUE;
    if (path.is_root) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!path.parent_exists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    // The folder is held open from before its names are read, so that each
    // entry handed out is one of those names in that folder.
    ce::UniqueFd folder(::open(path.parent_host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        // Gone since it was found, or out of reach: no entry.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    const ce::WString& pattern = path.ce.leaf();
    if (!ce::HasWildcards(pattern)) {
        if (path.exists)
            names.push_back(path.leaf);
    } else {
        // CE lists neither "." nor "..", and the host state folder is not
        // part of the device's name space.
        bool at_root = path.ce.components().size() == 1;
        ce::ForEachHostEntry(path.parent_host, [&](const char* name) {
            if (at_root && ce::EqualsIgnoreCase(ce::WideFromUtf8(name), u".device"))
                return;
            if (ce::MatchesWildcard(pattern, ce::WideFromUtf8(name)))
                names.emplace_back(name);
        });
    }

    auto search = std::make_shared<FileSearch>(std::move(folder), std::move(names));
    if (!search->Next(*findData)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return ce::HandleTable::Instance().Add(std::move(search));
}

BOOL FindNextFileW(HANDLE findFile, WIN32_FIND_DATAW* findData)
{
    auto search = ce::HandleTable::Instance().Get<FileSearch>(findFile);
    if (!search)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    if (!findData)
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    // This error marks the ordinary end of a search, which callers tell apart from a bad handle by
    // the last error.
    if (!search->Next(*findData))
        return ce::FailWith(ERROR_NO_MORE_FILES);
    return TRUE;
}

BOOL FindClose(HANDLE findFile)
{
    // Looking the handle up as a FileSearch first keeps this call from closing a handle that is
    // not a search.
    if (!ce::HandleTable::Instance().Get<FileSearch>(findFile))
        return ce::FailWith(ERROR_INVALID_HANDLE);
    return CloseHandle(findFile);
}

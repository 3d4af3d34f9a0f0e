#include "platform/files/FileApi.h"

#include "platform/files/HostFile.h"
#include "platform/files/PathResolver.h"

#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

// An open search: the matching names of one folder, read when the search
// starts; each entry's details are taken when it is handed out, and an
// entry that vanished meanwhile is passed over.
class FileSearch final : public ce::KernelObject {
public:
    FileSearch(std::string folder, std::vector<std::string> names)
        : m_folder(std::move(folder))
        , m_names(std::move(names))
    {
    }

    bool Next(WIN32_FIND_DATAW& data)
    {
        while (m_next < m_names.size()) {
            const std::string& name = m_names[m_next++];
            if (Fill(m_folder + "/" + name, name, data))
                return true;
        }
        return false;
    }

    static bool Fill(const std::string& host_path, const std::string& name, WIN32_FIND_DATAW& data)
    {
        struct stat info {};
        if (::stat(host_path.c_str(), &info) != 0)
            return false;
        ce::WString wide = ce::WideFromUtf8(name);
        if (wide.size() >= MAX_PATH)
            return false;
        std::memset(&data, 0, sizeof(data));
        data.dwFileAttributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY
                                                       : (FILE_ATTRIBUTE_ARCHIVE | (ce::IsReadOnly(info) ? FILE_ATTRIBUTE_READONLY : 0));
        data.ftCreationTime = ce::CreationTime(host_path, info);
        data.ftLastAccessTime = ce::FileTimeFromTimespec(info.st_atim);
        data.ftLastWriteTime = ce::FileTimeFromTimespec(info.st_mtim);
        if (!S_ISDIR(info.st_mode)) {
            unsigned long long size = static_cast<unsigned long long>(info.st_size);
            data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
            data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
        }
        data.dwOID = static_cast<DWORD>(info.st_ino);
        std::memcpy(data.cFileName, wide.data(), wide.size() * sizeof(WCHAR));
        return true;
    }

private:
    std::string m_folder;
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

    std::vector<std::string> names;
    const ce::WString& pattern = path.ce.leaf();
    if (!ce::HasWildcards(pattern)) {
        if (path.exists)
            names.push_back(path.leaf);
    } else {
        // CE lists neither "." nor "..", and the host state folder is not
        // part of the device's name space.
        bool at_root = path.ce.components().size() == 1;
        if (DIR* dir = ::opendir(path.parent_host.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                    continue;
                if (at_root && ce::EqualsIgnoreCase(ce::WideFromUtf8(entry->d_name), u".device"))
                    continue;
                if (ce::MatchesWildcard(pattern, ce::WideFromUtf8(entry->d_name)))
                    names.emplace_back(entry->d_name);
            }
            ::closedir(dir);
        }
    }

    auto search = std::make_shared<FileSearch>(path.parent_host, std::move(names));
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
    if (!search->Next(*findData))
        return ce::FailWith(ERROR_NO_MORE_FILES);
    return TRUE;
}

BOOL FindClose(HANDLE findFile)
{
    if (!ce::HandleTable::Instance().Get<FileSearch>(findFile))
        return ce::FailWith(ERROR_INVALID_HANDLE);
    return CloseHandle(findFile);
}

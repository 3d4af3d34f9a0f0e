#include "datacache/FolderSearch.h"

namespace launcher::datacache {

FolderSearch::FolderSearch(ce::WStringView folder)
{
    ce::WString pattern(folder);
    pattern += u"\\*.*";
    m_handle = FindFirstFileW(pattern.c_str(), &m_data);
    if (m_handle == INVALID_HANDLE_VALUE)
        m_error = GetLastError();
}

FolderSearch::~FolderSearch()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        FindClose(m_handle);
}

bool FolderSearch::Next()
{
    return m_handle != INVALID_HANDLE_VALUE && FindNextFileW(m_handle, &m_data);
}

std::optional<ce::WString> JoinPath(ce::WStringView folder, ce::WStringView name, std::size_t capacity)
{
    if (folder.size() + 1 + name.size() + 1 > capacity)
        return std::nullopt;
    ce::WString path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    path += u'\\';
    path += name;
    return path;
}

SYSTEMTIME ToSystemTime(const FILETIME& time)
{
    SYSTEMTIME out {};
    FileTimeToSystemTime(&time, &out);
    return out;
}

}

/*
 * Steps through the entries of one folder and builds the paths and times that go with them. The
 * constructor already fetches the first entry, so a caller checks found() and handles that entry
 * before calling Next().
 */
#include "datacache/FolderSearch.h"

namespace launcher::datacache {

FolderSearch::FolderSearch(ce::WStringView folder)
{
    ce::WString pattern(folder);
    pattern += u"\\*.*";
    m_handle.Reset(FindFirstFileW(pattern.c_str(), &m_data));
    // Read at once, before another system call can replace the error.
    if (!m_handle.valid())
        m_error = GetLastError();
}

bool FolderSearch::Next()
{
    return m_handle.valid() && FindNextFileW(m_handle.get(), &m_data);
}

std::optional<ce::WString> JoinPath(ce::WStringView folder, ce::WStringView name, std::size_t capacity)
{
    // Counts the separator and the terminator: a folder of 3 characters and a name of 5 need a
    // capacity of 10.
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

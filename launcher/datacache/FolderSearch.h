#pragma once

#include "base/ScopedSearch.h"
#include "platform/Win32.h"

#include <optional>

namespace launcher::datacache {

// Walks the entries of one folder with the pattern folder + "\*.*". The
// search handle is closed when the walk ends.
class FolderSearch {
public:
    explicit FolderSearch(ce::WStringView folder);
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;

    // False when the folder yields no entry at all (missing or empty).
    bool found() const { return m_handle.valid(); }
    // The error of a search that found nothing: ERROR_FILE_NOT_FOUND for an
    // empty folder, ERROR_PATH_NOT_FOUND for a missing one.
    DWORD error() const { return m_error; }

    const WIN32_FIND_DATAW& entry() const { return m_data; }
    ce::WStringView name() const { return m_data.cFileName; }
    bool IsFolder() const { return (m_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    // Folders whose name begins with a dot ("." and ".." among them) are
    // passed over by every walk; files with such names are not.
    bool IsSkippedFolder() const { return IsFolder() && m_data.cFileName[0] == u'.'; }

    bool Next();

private:
    SearchHandle m_handle;
    DWORD m_error { ERROR_SUCCESS };
    WIN32_FIND_DATAW m_data {};
};

// Capacities of the path buffers, terminator included.
constexpr std::size_t kTreePathCapacity = 1040;
constexpr std::size_t kMatchTextCapacity = 257;
constexpr std::size_t kRecordNameCapacity = MAX_PATH;
constexpr std::size_t kBackupPathCapacity = MAX_PATH;

// folder + "\" + name, or nothing when the result would not fit a buffer of
// `capacity` characters with its terminator.
std::optional<ce::WString> JoinPath(ce::WStringView folder, ce::WStringView name, std::size_t capacity);

// The file time as the system time record the inventory keeps.
SYSTEMTIME ToSystemTime(const FILETIME& time);

}

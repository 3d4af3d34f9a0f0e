#pragma once

#include "datacache/FileRecord.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace launcher::datacache {

// The list of the files of a navigation data tree, with the counters of the
// backup pass. The boot inventory, gathered once at start-up, is what every
// backup pass compares the memory disk against.
class FileInventory {
public:
    // Appends a record (not yet seen) and logs it. A name longer than the
    // record's field is refused with a log line and null.
    FileRecord* AddRecord(ce::WStringView name, DWORD size, const SYSTEMTIME& creation, const SYSTEMTIME& lastWrite);

    // The first record of exactly that name (case-sensitive), marked as seen.
    FileRecord* FindByName(ce::WStringView name);

    void ClearMarks();

    std::size_t Count() const { return m_records.size(); }
    const std::vector<std::unique_ptr<FileRecord>>& records() const { return m_records; }

    void ResetCounters();
    void CountSuccess() { ++m_success_count; }
    void CountFailure() { ++m_failure_count; }
    void CountChecked() { ++m_checked_count; }
    std::int32_t successCount() const { return m_success_count; }
    std::int32_t failureCount() const { return m_failure_count; }
    std::int32_t checkedCount() const { return m_checked_count; }

private:
    std::vector<std::unique_ptr<FileRecord>> m_records;
    // The first record of each name, so that a lookup does not walk the list.
    std::unordered_map<ce::WString, FileRecord*> m_first_by_name;
    std::int32_t m_success_count { 0 };
    std::int32_t m_failure_count { 0 };
    std::int32_t m_checked_count { 0 };
};

// The name of a file relative to the navigation data: the folder path from
// its first "VXRoad" on, a backslash and the file name. Nothing for a folder
// outside the navigation data.
std::optional<ce::WString> RelativeName(ce::WStringView folder, ce::WStringView name);

// Adds a record for every file of the tree below `folder`; false when the
// top folder yields nothing.
bool GatherFileInfo(FileInventory& inventory, LPCWSTR folder);

}

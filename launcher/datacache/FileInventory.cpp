#include "datacache/FileInventory.h"

#include "datacache/FolderWalk.h"
#include "datacache/LogBatch.h"

namespace launcher::datacache {

namespace {

bool IsSpecialTarget(ce::WStringView relative_name)
{
    return relative_name.find(u"\\Map\\SDI") != ce::WStringView::npos
        && relative_name.find(u".dat") != ce::WStringView::npos;
}

// Files outside the navigation data have no relative name and are not part
// of the inventory.
void AddFile(FileInventory& inventory, const WalkEntry& file)
{
    auto relative = RelativeName(file.folder, file.name());
    if (!relative)
        return;
    if (!inventory.AddRecord(*relative, file.data.nFileSizeLow, ToSystemTime(file.data.ftCreationTime),
            ToSystemTime(file.data.ftLastWriteTime)))
        return;
    if (IsSpecialTarget(*relative))
        LogLine(u"  --> It's Special Target");
}

}

FileRecord* FileInventory::AddRecord(
    ce::WStringView name, DWORD size, const SYSTEMTIME& creation, const SYSTEMTIME& lastWrite)
{
    if (name.size() + 1 > kRecordNameCapacity) {
        LogLine(u"\r\nSkip [%s] - the name is too long", name);
        return nullptr;
    }
    auto record = std::make_unique<FileRecord>(ce::WString(name), size, creation, lastWrite);
    FileRecord* added = record.get();
    m_records.push_back(std::move(record));
    m_first_by_name.emplace(added->name(), added);
    added->Print(u"");
    return added;
}

FileRecord* FileInventory::FindByName(ce::WStringView name)
{
    if (m_records.empty())
        return nullptr;
    auto found = m_first_by_name.find(ce::WString(name));
    if (found == m_first_by_name.end()) {
        LogLine(u"\r\n -->> Can't Found it [%s]", name);
        return nullptr;
    }
    FileRecord* record = found->second;
    record->SetSeen(1);
    LogLine(u"\r\n -->> Found It [%s]->[%s]", name, record->name());
    return record;
}

void FileInventory::ClearMarks()
{
    for (auto& record : m_records)
        record->SetSeen(0);
}

void FileInventory::ResetCounters()
{
    m_success_count = 0;
    m_failure_count = 0;
    m_checked_count = 0;
}

std::optional<ce::WString> RelativeName(ce::WStringView folder, ce::WStringView name)
{
    // The search is case-sensitive. Folder "\ResidentFlash\VXRoad\Map" with name "a.dat" gives
    // "VXRoad\Map\a.dat", so the same file under another root gets the same name.
    std::size_t start = folder.find(u"VXRoad");
    if (start == ce::WStringView::npos)
        return std::nullopt;
    return JoinPath(folder.substr(start), name, kTreePathCapacity);
}

bool GatherFileInfo(FileInventory& inventory, LPCWSTR folder)
{
    if (!folder)
        return false;
    LogBatch lines;
    // Records are named by their part below the navigation folder, and a
    // folder whose path does not fit is passed over without a word.
    WalkRules rules { .log_too_long = false, .file_paths = false };
    return WalkFolderTree(folder, rules, { .file = [&](const WalkEntry& file) { AddFile(inventory, file); } }).listed;
}

}

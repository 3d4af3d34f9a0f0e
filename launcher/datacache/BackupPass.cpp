#include "datacache/BackupPass.h"

#include "datacache/FolderWalk.h"
#include "datacache/LogBatch.h"
#include "datacache/NavigationPaths.h"
#include "datacache/SafeCopy.h"

namespace launcher::datacache {

namespace {

struct SpecialFile {
    const char16_t* relative;
    const char16_t* memory;
    const char16_t* flash;
};

const SpecialFile kLockFile { u"VXRoad\\User\\IsLock.tmp", u"\\kaTrip\\VXRoad\\User\\IsLock.tmp",
    u"\\ResidentFlash\\VXRoad\\User\\IsLock.tmp" };

// Full map, partial map and partial index, in the order they are handled.
const SpecialFile kSdiFiles[] = {
    { u"VXRoad\\Map\\SDI\\SdiFull.dat", u"\\kaTrip\\VXRoad\\Map\\SDI\\SdiFull.dat",
        u"\\ResidentFlash\\VXRoad\\Map\\SDI\\SdiFull.dat" },
    { u"VXRoad\\Map\\SDI\\TSdiPart.dat", u"\\kaTrip\\VXRoad\\Map\\SDI\\TSdiPart.dat",
        u"\\ResidentFlash\\VXRoad\\Map\\SDI\\TSdiPart.dat" },
    { u"VXRoad\\Map\\SDI\\TSdiPartIdx.dat", u"\\kaTrip\\VXRoad\\Map\\SDI\\TSdiPartIdx.dat",
        u"\\ResidentFlash\\VXRoad\\Map\\SDI\\TSdiPartIdx.dat" },
};

const char16_t* const kFlashFolders[] = {
    u"\\ResidentFlash\\VXRoad",
    u"\\ResidentFlash\\VXRoad\\Config",
    u"\\ResidentFlash\\VXRoad\\Img",
    u"\\ResidentFlash\\VXRoad\\Map",
    u"\\ResidentFlash\\VXRoad\\Map\\SDI",
    u"\\ResidentFlash\\VXRoad\\Route",
    u"\\ResidentFlash\\VXRoad\\User",
    u"\\ResidentFlash\\VXRoad\\User\\Capture",
};

bool Contains(ce::WStringView text, ce::WStringView part)
{
    return text.find(part) != ce::WStringView::npos;
}

// The log line of the filter that keeps a file out of flash, or null.
const char16_t* FilterLine(ce::WStringView relative)
{
    if (Contains(relative, u"\\Map\\SDI\\SdiFull") && Contains(relative, u".dat"))
        return u"  --> [%s] is Filtered 'SdiFull*.dat'";
    if (Contains(relative, u"RcvOpi.dat"))
        return u"  --> [%s] is Filtered 'RcvOpi.dat'";
    if (Contains(relative, u"pos.dat"))
        return u"  --> [%s] is Filtered 'pos.dat'";
    return nullptr;
}

// Files the pass deals with before its walk; the walk never sees them,
// which does not mean that the navigation program deleted them.
bool IsHandledBeforeWalk(ce::WStringView relative)
{
    if (ce::EqualsIgnoreCase(relative, kLockFile.relative))
        return true;
    for (const SpecialFile& file : kSdiFiles) {
        if (ce::EqualsIgnoreCase(relative, file.relative))
            return true;
    }
    return false;
}

// The files the walk looks up: the navigation data that the pass backs up.
bool IsLookedUp(ce::WStringView relative)
{
    return !FilterLine(relative) && !IsHandledBeforeWalk(relative);
}

// `filter_line` is the line of the filter that keeps the file out of
// flash, or null.
void BackUpFile(FileInventory& inventory, const ce::WString& relative, const char16_t* filter_line,
    const WIN32_FIND_DATAW& entry, LPCWSTR flash_root)
{
    if (filter_line) {
        LogLine(filter_line, relative);
        return;
    }
    SYSTEMTIME creation = ToSystemTime(entry.ftCreationTime);
    SYSTEMTIME last_write = ToSystemTime(entry.ftLastWriteTime);
    DWORD size = entry.nFileSizeLow;

    FileRecord* record = inventory.FindByName(relative);
    if (record) {
        inventory.CountChecked();
        FileRecord before = *record;
        if (!record->CompareAndUpdate(size, &creation, &last_write)) {
            LogLine(u"\r\n --> Skip - [%s\\%s]", navigation::kMemoryDisk, record->name());
            return;
        }
        auto source = JoinPath(navigation::kMemoryDisk, record->name(), kBackupPathCapacity);
        auto destination = JoinPath(flash_root, relative, kBackupPathCapacity);
        bool copied = false;
        if (!source || !destination) {
            LogPathTooLong(flash_root, relative);
        } else {
            LogLine(u"\r\n ==> Being Copy (Updated) [%s] to [%s]", *source, *destination);
            copied = SafeCopyFile(source->c_str(), destination->c_str());
        }
        if (copied) {
            inventory.CountSuccess();
        } else {
            inventory.CountFailure();
            // Flash still holds the former content: the record keeps the
            // former values, so that the next pass tries again.
            *record = before;
        }
        return;
    }

    auto source = JoinPath(navigation::kMemoryDisk, relative, kBackupPathCapacity);
    auto destination = JoinPath(flash_root, relative, kBackupPathCapacity);
    if (!source || !destination) {
        LogPathTooLong(flash_root, relative);
        inventory.CountFailure();
        return;
    }
    LogLine(u"\r\n ==> Being Copy (NewFile) [%s] to [%s]", *source, *destination);
    if (!SafeCopyFile(source->c_str(), destination->c_str())) {
        inventory.CountFailure();
        return;
    }
    inventory.CountSuccess();
    // From now on the file is known: later passes skip it while it stays
    // unchanged and delete its flash copy when it disappears.
    if (FileRecord* added = inventory.AddRecord(relative, size, creation, last_write))
        added->SetSeen(1);
}

// The walks over the memory disk name files by their part below the
// navigation folder.
const WalkRules kMemoryDiskRules { .log_too_long = true, .file_paths = false };
const WalkRules kQuietMemoryDiskRules { .log_too_long = false, .file_paths = false };

// The walk that copies changed and new files; `looked_up` counts the files it
// looked up in the inventory.
bool Walk(FileInventory& inventory, LPCWSTR folder, LPCWSTR flash_root, std::size_t& looked_up)
{
    LogBatch lines;
    auto back_up = [&](const WalkEntry& file) {
        auto relative = RelativeName(file.folder, file.name());
        if (!relative)
            return;
        const char16_t* filter_line = FilterLine(*relative);
        if (!filter_line && !IsHandledBeforeWalk(*relative))
            ++looked_up;
        BackUpFile(inventory, *relative, filter_line, file.data, flash_root);
    };
    return WalkFolderTree(folder, kMemoryDiskRules, { .file = back_up }).listed;
}

// Why the memory disk cannot tell what the navigation program deleted, or
// null when it can. A memory disk that cannot be searched, or that holds
// no file the walk would look up, has lost its navigation data: nothing
// there was deleted on purpose.
const char16_t* NoDataReason()
{
    bool found = false;
    auto look = [&](const WalkEntry& file) {
        auto relative = RelativeName(file.folder, file.name());
        if (relative && IsLookedUp(*relative))
            found = true;
    };
    WalkOutcome walked
        = WalkFolderTree(navigation::kMemoryDisk, kQuietMemoryDiskRules, { .file = look, .stop = &found });
    if (!walked.listed && !walked.every_folder_searched)
        return u"the memory disk cannot be searched";
    if (!found)
        return u"no navigation data on the memory disk";
    return nullptr;
}

void GatherForTheLog(const char16_t* banner, LPCWSTR folder)
{
    FileInventory diagnostic;
    LogLine(banner);
    GatherFileInfo(diagnostic, folder);
}

void LogBothSides()
{
    GatherForTheLog(u"\r\n\r\n Ready to GatherFileInfo at Plus(MemoryDisk) ---------- ********** ---------- ********** "
                    u"---------- **********",
        navigation::kMemoryDisk);
    GatherForTheLog(u"\r\n\r\n Ready to GatherFileInfo at Minus(ResidentFlash) ********** =========== ********** "
                    u"=========== ********** ===========",
        navigation::kFlashDataBackup);
}

}

void DoBackup(FileInventory& inventory)
{
    LogBatch lines;
    inventory.ResetCounters();

    // Without navigation data on the memory disk the whole pass is left out:
    // its rules would delete flash's copy, the map files' included, and the
    // next start would find nothing to load. The next pass with the data
    // back goes on as usual.
    if (const char16_t* reason = NoDataReason()) {
        LogLine(u"\r\n -=**>> Nothing backed up or deleted: %s", reason);
        return;
    }

    DeleteIfPresent(kLockFile.memory);
    DeleteIfPresent(kLockFile.flash);

    if (FileExists(kSdiFiles[0].memory)) {
        bool copied[std::size(kSdiFiles)] {};
        for (std::size_t i = 0; i < std::size(kSdiFiles); ++i)
            copied[i] = CopyIfPresent(kSdiFiles[i].memory, kSdiFiles[i].flash, false);
        // A map file leaves the memory disk only once flash has it.
        for (std::size_t i = 0; i < std::size(kSdiFiles); ++i) {
            if (copied[i])
                DeleteIfPresent(kSdiFiles[i].memory);
        }
    } else {
        for (const SpecialFile& file : kSdiFiles)
            DeleteIfPresent(file.memory);
        for (const SpecialFile& file : kSdiFiles)
            DeleteIfPresent(file.flash);
    }

    inventory.ClearMarks();
    for (const char16_t* folder : kFlashFolders)
        CreateDirectoryW(folder, nullptr);

    // The data may go while the pass runs; a walk that met none of it says
    // nothing about what the navigation program deleted.
    std::size_t looked_up = 0;
    Walk(inventory, navigation::kMemoryDisk, navigation::kFlashRoot, looked_up);
    if (looked_up > 0)
        DeleteDisappeared(inventory);
    else
        LogLine(u"\r\n -=**>> Nothing deleted: the walk met no navigation data");
}

bool BackupWalk(FileInventory& inventory, LPCWSTR folder, LPCWSTR flashRoot)
{
    std::size_t looked_up = 0;
    return folder && flashRoot && Walk(inventory, folder, flashRoot, looked_up);
}

void DeleteDisappeared(FileInventory& inventory)
{
    for (const auto& record : inventory.records()) {
        if (record->seen() != 0)
            continue;
        // Filtered files and the files handled before the walk are not
        // looked up by it; they have not disappeared.
        if (!IsLookedUp(record->name()))
            continue;
        LogLine(u"\r\n -=**>> Delete a file 'disappeared from MemoryDisk' [%s]", record->name());
        auto memory = JoinPath(navigation::kMemoryDisk, record->name(), kBackupPathCapacity);
        auto flash = JoinPath(navigation::kFlashRoot, record->name(), kBackupPathCapacity);
        if (memory)
            DeleteIfPresent(memory->c_str());
        if (flash)
            DeleteIfPresent(flash->c_str());
        if (!memory || !flash)
            LogPathTooLong(navigation::kFlashRoot, record->name());
    }
}

void BackupOnRequest(FileInventory& bootInventory)
{
    LogBothSides();
    LogLine(u"\r\n\r\n Ready to Backup ----------- =========== ----------- =========== ----------- ===========");
    DoBackup(bootInventory);
    LogLine(u"\r\n\nGathered File count is [%d] -> Checked [%d] -> DoBackup Succ[%d], Fail[%d]", bootInventory.Count(),
        bootInventory.checkedCount(), bootInventory.successCount(), bootInventory.failureCount());
    LogBothSides();
}

}

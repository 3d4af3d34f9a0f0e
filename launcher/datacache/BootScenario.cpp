#include "datacache/BootScenario.h"

#include "datacache/FolderWalk.h"
#include "datacache/LogBatch.h"
#include "datacache/NavigationPaths.h"
#include "datacache/SafeCopy.h"
#include "datacache/TreeOperations.h"

namespace launcher::datacache {

namespace {

constexpr ce::WStringView kOldSuffix = u".old";
constexpr ce::WStringView kNewSuffix = u".new";

bool EndsWith(ce::WStringView name, ce::WStringView suffix)
{
    return name.size() > suffix.size() && ce::EqualsIgnoreCase(name.substr(name.size() - suffix.size()), suffix);
}

// Puts back an "X.old" whose "X" is missing: a replacement that was
// interrupted before its new copy was in place. The other leftovers of the
// safe copy lose their read-only attribute, so that the clean-up can delete
// them.
void PrepareLeftover(const WalkEntry& file)
{
    if (EndsWith(file.name(), kOldSuffix)) {
        ce::WString original = file.path.substr(0, file.path.size() - kOldSuffix.size());
        if (!FileExists(original.c_str())) {
            BOOL restored = MoveFileW(file.path.c_str(), original.c_str());
            LogLine(u"\r\nRestore a file [%s] - Result [%s]", original, restored == TRUE ? u"TRUE" : u"FALSE");
        } else {
            ClearReadOnly(file.path.c_str());
        }
    } else if (EndsWith(file.name(), kNewSuffix)) {
        ClearReadOnly(file.path.c_str());
    }
}

// Whether the deleting passes would delete the file: its name holds either
// text anywhere, in any case.
bool NamedLikeALeftover(const WalkEntry& file)
{
    const ce::WString name = ce::LowerCaseCopy(file.name());
    return name.find(kOldSuffix) != ce::WString::npos || name.find(kNewSuffix) != ce::WString::npos;
}

}

void CleanUpFlashLeftovers()
{
    for (const char16_t* folder : { navigation::kFlashData, navigation::kFlashData2 }) {
        bool leftovers = false;
        WalkOutcome walked = WalkFolderTree(folder, { .log_too_long = false, .file_paths = true },
            { .file = [&leftovers](const WalkEntry& file) {
                leftovers = leftovers || NamedLikeALeftover(file);
                PrepareLeftover(file);
            } });
        // A tree that holds no leftover, that the walk could search whole
        // and in which it passed nothing over, is as the walk found it: the
        // deleting passes would find nothing to delete and nothing to tell.
        if (!leftovers && walked.every_folder_searched && walked.too_long == 0)
            continue;
        DeleteMatchingFiles(folder, u".old");
        DeleteMatchingFiles(folder, u".new");
    }
}

void UseMemoryDisk(FileInventory& bootInventory)
{
    if (FileExists(navigation::kSdCardData)) {
        bool every_copy_succeeded = false;
        XCopy(navigation::kSdCardData, navigation::kFlashData, &every_copy_succeeded);
        // The card keeps its data until flash holds all of it; the next
        // start tries again.
        if (every_copy_succeeded)
            RemoveTree(navigation::kSdCardFolder);
        else
            LogLine(u"\r\nSD card data kept: not every file reached flash");
    }

    if (!FileExists(navigation::kMemoryDisk))
        CreateDirectoryW(navigation::kMemoryDisk, nullptr);

    CleanUpFlashLeftovers();

    DWORD start = GetTickCount();
    LogLine(u"\r\n'UseMemoryDisk' - Boot-Up Scenario - Caching kaTrip-Data from RA to Memory");
    XCopy(navigation::kFlashData, navigation::kMemoryDiskData);
    LogLine(u"\r\nXCopy Time[%d]!!", GetTickCount() - start);

    LogLine(u"\r\n\r\n Ready to GatherFileInfo at Start ----------- =========== ----------- =========== "
            u"----------- ===========");
    GatherFileInfo(bootInventory, navigation::kMemoryDisk);
    LogLine(u"\r\nGathered File count is [%d]", bootInventory.Count());
}

}

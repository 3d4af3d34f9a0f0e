#include "datacache/BootScenario.h"

#include "datacache/FolderSearch.h"
#include "datacache/NavigationPaths.h"
#include "datacache/SafeCopy.h"
#include "datacache/TreeOperations.h"

namespace {

constexpr ce::WStringView kOldSuffix = u".old";
constexpr ce::WStringView kNewSuffix = u".new";

bool EndsWith(ce::WStringView name, ce::WStringView suffix)
{
    return name.size() > suffix.size() && ce::EqualsIgnoreCase(name.substr(name.size() - suffix.size()), suffix);
}

// Puts back every "X.old" of the tree whose "X" is missing: a replacement
// that was interrupted before its new copy was in place. The other
// leftovers of the safe copy lose their read-only attribute, so that the
// clean-up can delete them.
void PrepareLeftovers(const ce::WString& folder)
{
    FolderSearch search(folder);
    if (!search.found())
        return;
    do {
        if (search.IsSkippedFolder())
            continue;
        auto child = JoinPath(folder, search.name(), kTreePathCapacity);
        if (!child)
            continue;
        if (search.IsFolder()) {
            PrepareLeftovers(*child);
        } else if (EndsWith(search.name(), kOldSuffix)) {
            ce::WString original = child->substr(0, child->size() - kOldSuffix.size());
            if (!FileExists(original.c_str())) {
                BOOL restored = MoveFileW(child->c_str(), original.c_str());
                NKDbgPrintfW(u"\r\nRestore a file [%s] - Result [%s]", original, restored == TRUE ? u"TRUE" : u"FALSE");
            } else {
                ClearReadOnly(child->c_str());
            }
        } else if (EndsWith(search.name(), kNewSuffix)) {
            ClearReadOnly(child->c_str());
        }
    } while (search.Next());
}

}

void CleanUpFlashLeftovers()
{
    for (const char16_t* folder : { navigation::kFlashData, navigation::kFlashData2 }) {
        PrepareLeftovers(folder);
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
            NKDbgPrintfW(u"\r\nSD card data kept: not every file reached flash");
    }

    if (!FileExists(navigation::kMemoryDisk))
        CreateDirectoryW(navigation::kMemoryDisk, nullptr);

    CleanUpFlashLeftovers();

    DWORD start = GetTickCount();
    NKDbgPrintfW(u"\r\n'UseMemoryDisk' - Boot-Up Scenario - Caching kaTrip-Data from RA to Memory");
    XCopy(navigation::kFlashData, navigation::kMemoryDiskData);
    NKDbgPrintfW(u"\r\nXCopy Time[%d]!!", GetTickCount() - start);

    NKDbgPrintfW(u"\r\n\r\n Ready to GatherFileInfo at Start ----------- =========== ----------- =========== ----------- ===========");
    GatherFileInfo(bootInventory, navigation::kMemoryDisk);
    NKDbgPrintfW(u"\r\nGathered File count is [%d]", bootInventory.Count());
}

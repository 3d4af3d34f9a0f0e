#include "datacache/TreeOperations.h"

#include "datacache/CopyQueue.h"
#include "datacache/FolderWalk.h"
#include "datacache/LogBatch.h"

namespace launcher::datacache {

namespace {

const WalkRules kTreeRules { .log_too_long = true, .file_paths = true };

// Walks the source in order, making the destination's folders as it goes;
// the files go to `copies`. False when the source yields no entry.
bool CopyTree(const ce::WString& source, const ce::WString& destination, CopyQueue& copies, bool& every_copy_succeeded)
{
    // An entry's destination: the destination folder and the entry's path
    // below the source folder.
    auto destination_of = [&](const WalkEntry& entry) -> std::optional<ce::WString> {
        ce::WStringView below = ce::WStringView(entry.path).substr(source.size());
        if (destination.size() + below.size() + 1 > kTreePathCapacity) {
            LogPathTooLong(entry.folder, entry.name());
            every_copy_succeeded = false;
            return std::nullopt;
        }
        return destination + ce::WString(below);
    };
    auto copy_file = [&](const WalkEntry& file) {
        if (auto to = destination_of(file))
            copies.Add(file.path, std::move(*to));
    };
    auto make_folder = [&](const WalkEntry& folder) {
        auto to = destination_of(folder);
        if (to)
            CreateDirectoryW(to->c_str(), nullptr);
        return to.has_value();
    };

    CreateDirectoryW(destination.c_str(), nullptr);
    WalkOutcome walked = WalkFolderTree(source, kTreeRules, { .file = copy_file, .enter_folder = make_folder });
    if (!walked.every_folder_searched || walked.too_long > 0)
        every_copy_succeeded = false;
    return walked.listed;
}

}

bool XCopy(LPCWSTR source, LPCWSTR destination, bool* everyCopySucceeded)
{
    bool every_copy_succeeded = false;
    bool result = false;
    if (source && destination) {
        every_copy_succeeded = true;
        CopyQueue copies;
        result = CopyTree(source, destination, copies, every_copy_succeeded);
        if (!copies.Finish())
            every_copy_succeeded = false;
    }
    if (everyCopySucceeded)
        *everyCopySucceeded = every_copy_succeeded;
    return result;
}

bool RemoveTree(LPCWSTR folder)
{
    if (!folder)
        return false;
    auto delete_file = [](const WalkEntry& file) { DeleteFileW(file.path.c_str()); };
    auto remove_folder = [](const WalkEntry& child, bool listed) {
        // A folder whose entries were walked is removed after them; the
        // removal that follows is what takes away a folder that listed
        // nothing.
        if (listed)
            RemoveDirectoryW(child.path.c_str());
        RemoveDirectoryW(child.path.c_str());
    };
    WalkOutcome walked = WalkFolderTree(folder, kTreeRules, { .file = delete_file, .leave_folder = remove_folder });
    if (!walked.listed)
        return false;
    RemoveDirectoryW(folder);
    return true;
}

void DeleteMatchingFiles(LPCWSTR folder, LPCWSTR text)
{
    if (!folder || !text)
        return;
    ce::WStringView match(text);
    if (match.size() + 1 > kMatchTextCapacity) {
        // A cut text would match more names than asked for.
        LogLine(u"\r\nSkip deleting in [%s] - the text is too long", folder);
        return;
    }
    const ce::WString lower_text = ce::LowerCaseCopy(match);
    auto delete_if_matching = [&](const WalkEntry& file) {
        if (ce::LowerCaseCopy(file.name()).find(lower_text) == ce::WString::npos)
            return;
        BOOL deleted = DeleteFileW(file.path.c_str());
        LogLine(u"\r\nDelete a file [%s] - Result [%s]", file.path, deleted == TRUE ? u"TRUE" : u"FALSE");
    };
    WalkFolderTree(folder, kTreeRules, { .file = delete_if_matching });
}

}

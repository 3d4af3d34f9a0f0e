#include "datacache/TreeOperations.h"

#include "datacache/CopyQueue.h"
#include "datacache/FolderSearch.h"

namespace {

void LogTooLong(ce::WStringView folder, ce::WStringView name)
{
    NKDbgPrintfW(u"\r\nSkip [%s\\%s] - the path is too long", folder, name);
}

// A search that failed for another reason than finding nothing means that
// part of the tree was not looked at.
bool SearchedOrEmpty(const FolderSearch& search)
{
    return search.found() || search.error() == ERROR_FILE_NOT_FOUND || search.error() == ERROR_NO_MORE_FILES;
}

// Walks the source in order, making the destination's folders as it goes;
// the files go to `copies`.
bool CopyTree(const ce::WString& source, const ce::WString& destination, CopyQueue& copies, bool& every_copy_succeeded)
{
    CreateDirectoryW(destination.c_str(), nullptr);
    FolderSearch search(source);
    if (!search.found()) {
        if (!SearchedOrEmpty(search))
            every_copy_succeeded = false;
        return false;
    }
    do {
        if (search.IsSkippedFolder())
            continue;
        auto from = JoinPath(source, search.name(), kTreePathCapacity);
        auto to = JoinPath(destination, search.name(), kTreePathCapacity);
        if (!from || !to) {
            LogTooLong(source, search.name());
            every_copy_succeeded = false;
            continue;
        }
        if (search.IsFolder())
            CopyTree(*from, *to, copies, every_copy_succeeded);
        else
            copies.Add(std::move(*from), std::move(*to));
    } while (search.Next());
    return true;
}

bool RemoveFolderTree(const ce::WString& folder)
{
    FolderSearch search(folder);
    if (!search.found())
        return false;
    do {
        if (search.IsSkippedFolder())
            continue;
        auto child = JoinPath(folder, search.name(), kTreePathCapacity);
        if (!child) {
            LogTooLong(folder, search.name());
            continue;
        }
        if (search.IsFolder()) {
            // The inner call leaves an empty subfolder in place; this removal
            // is what takes it away.
            RemoveFolderTree(*child);
            RemoveDirectoryW(child->c_str());
        } else {
            DeleteFileW(child->c_str());
        }
    } while (search.Next());
    RemoveDirectoryW(folder.c_str());
    return true;
}

void DeleteMatching(const ce::WString& folder, const ce::WString& lower_text)
{
    FolderSearch search(folder);
    if (!search.found())
        return;
    do {
        if (search.IsSkippedFolder())
            continue;
        auto child = JoinPath(folder, search.name(), kTreePathCapacity);
        if (!child) {
            LogTooLong(folder, search.name());
            continue;
        }
        if (search.IsFolder()) {
            DeleteMatching(*child, lower_text);
        } else if (ce::LowerCaseCopy(search.name()).find(lower_text) != ce::WString::npos) {
            BOOL deleted = DeleteFileW(child->c_str());
            NKDbgPrintfW(u"\r\nDelete a file [%s] - Result [%s]", *child, deleted == TRUE ? u"TRUE" : u"FALSE");
        }
    } while (search.Next());
}

}

bool XCopy(LPCWSTR source, LPCWSTR destination, bool* everyCopySucceeded)
{
    bool every_copy_succeeded = true;
    bool result = false;
    if (source && destination) {
        CopyQueue copies;
        result = CopyTree(source, destination, copies, every_copy_succeeded);
        if (!copies.Finish())
            every_copy_succeeded = false;
    } else {
        every_copy_succeeded = false;
    }
    if (everyCopySucceeded)
        *everyCopySucceeded = every_copy_succeeded;
    return result;
}

bool RemoveTree(LPCWSTR folder)
{
    return folder && RemoveFolderTree(folder);
}

void DeleteMatchingFiles(LPCWSTR folder, LPCWSTR text)
{
    if (!folder || !text)
        return;
    ce::WStringView match(text);
    if (match.size() + 1 > kMatchTextCapacity) {
        // A cut text would match more names than asked for.
        NKDbgPrintfW(u"\r\nSkip deleting in [%s] - the text is too long", folder);
        return;
    }
    DeleteMatching(folder, ce::LowerCaseCopy(match));
}

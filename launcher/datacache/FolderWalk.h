#pragma once

#include "datacache/FolderSearch.h"

#include <functional>

namespace launcher::datacache {

// One entry of a listed folder, as a walk hands it over.
struct WalkEntry {
    const ce::WString& folder;
    const WIN32_FIND_DATAW& data;
    // folder + "\" + name; empty for a file when the walk leaves file paths
    // to its visitor.
    const ce::WString& path;

    ce::WStringView name() const { return data.cFileName; }
};

// What a walk does at each entry. Only `file` is required.
struct FolderVisitor {
    std::function<void(const WalkEntry& file)> file;
    // A folder before its entries; false keeps the walk out of it.
    std::function<bool(const WalkEntry& folder)> enter_folder {};
    // A folder after its entries; `listed` is false when its search yielded
    // nothing.
    std::function<void(const WalkEntry& folder, bool listed)> leave_folder {};
    // The walk ends as soon as this turns true.
    const bool* stop { nullptr };
};

// What a walk passes over. Folders whose name begins with a dot ("." and
// ".." among them) are passed over by every walk; files with such names
// are not.
struct WalkRules {
    // An entry whose path would not fit a tree path buffer is passed over;
    // this says whether a line in the debug log tells so.
    bool log_too_long { true };
    // Whether files get their path. Walks that name files otherwise (by
    // their part below the navigation folder) leave it out, and so do not
    // pass over a file for its path.
    bool file_paths { true };
};

// What a walk met, for its callers' results.
struct WalkOutcome {
    // The top folder yielded entries.
    bool listed { false };
    // No search failed for another reason than an empty folder: a folder
    // that could not be searched was not looked at.
    bool every_folder_searched { true };
    // Entries passed over because their path would not fit.
    std::size_t too_long { 0 };
};

// Visits the tree below `top` in the order the system lists each folder,
// going into a folder as soon as it is listed (depth first).
WalkOutcome WalkFolderTree(const ce::WString& top, const WalkRules& rules, const FolderVisitor& visitor);

// The line of an entry passed over because its path would not fit.
void LogPathTooLong(ce::WStringView folder, ce::WStringView name);

}

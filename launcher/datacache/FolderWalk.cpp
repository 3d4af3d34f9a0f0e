#include "datacache/FolderWalk.h"

#include "datacache/LogBatch.h"

#include <optional>

namespace launcher::datacache {

namespace {

// A search that failed for another reason than finding nothing means that
// part of the tree was not looked at.
bool SearchedOrEmpty(const FolderSearch& search)
{
    return search.found() || search.error() == ERROR_FILE_NOT_FOUND || search.error() == ERROR_NO_MORE_FILES;
}

class TreeWalk {
public:
    TreeWalk(const WalkRules& rules, const FolderVisitor& visitor)
        : m_rules(rules)
        , m_visitor(visitor)
    {
    }

    // False when the folder yields no entry.
    bool Walk(const ce::WString& folder)
    {
        FolderSearch search(folder);
        if (!search.found()) {
            if (!SearchedOrEmpty(search))
                m_outcome.every_folder_searched = false;
            return false;
        }
        do {
            // In a do-while loop, continue jumps to the condition, so the search still advances
            // past the skipped folder.
            if (search.IsSkippedFolder())
                continue;
            Visit(folder, search);
        } while (!Stopped() && search.Next());
        return true;
    }

    WalkOutcome& outcome() { return m_outcome; }

private:
    void Visit(const ce::WString& folder, const FolderSearch& search)
    {
        // WalkEntry holds references, so an entry without a path needs a string that outlives it.
        static const ce::WString no_path;
        std::optional<ce::WString> path;
        // A folder gets its path even when file paths are off, because the recursion needs it.
        if (search.IsFolder() || m_rules.file_paths) {
            path = JoinPath(folder, search.name(), kTreePathCapacity);
            if (!path) {
                ++m_outcome.too_long;
                if (m_rules.log_too_long)
                    LogPathTooLong(folder, search.name());
                return;
            }
        }
        WalkEntry entry { folder, search.entry(), path ? *path : no_path };
        if (!search.IsFolder()) {
            m_visitor.file(entry);
            return;
        }
        if (m_visitor.enter_folder && !m_visitor.enter_folder(entry))
            return;
        // The path and the entry live in this call's frame, so leave_folder can still use both
        // after the whole subtree was walked.
        bool listed = Walk(*path);
        if (m_visitor.leave_folder)
            m_visitor.leave_folder(entry, listed);
    }

    // Tested after an entry is handled. Once the flag is set, each open level ends its loop as the
    // recursion returns, and leave_folder still runs for the folders being left.
    bool Stopped() const { return m_visitor.stop && *m_visitor.stop; }

    const WalkRules& m_rules;
    const FolderVisitor& m_visitor;
    WalkOutcome m_outcome;
};

}

WalkOutcome WalkFolderTree(const ce::WString& top, const WalkRules& rules, const FolderVisitor& visitor)
{
    TreeWalk walk(rules, visitor);
    walk.outcome().listed = walk.Walk(top);
    return walk.outcome();
}

void LogPathTooLong(ce::WStringView folder, ce::WStringView name)
{
    LogLine(u"\r\nSkip [%s\\%s] - the path is too long", folder, name);
}

}

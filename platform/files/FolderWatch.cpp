/*
 * Turns inotify events into a list of changes without ever waiting for one. Add registers folders
 * on a single non-blocking instance, and Take drains its queue, tagging each change with the watch
 * number that Add returned. When reports are lost, Take returns a single Lost entry in place of
 * the changes gathered so far.
 */
#include "platform/files/FolderWatch.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>

namespace ce {

namespace {

constexpr std::uint32_t kEntryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kContentChanges = IN_MODIFY | IN_CLOSE_WRITE;
// The kernel sends IN_IGNORED and IN_UNMOUNT unasked, so Add does not request them. IN_IGNORED
// also follows Remove, and comes after IN_DELETE_SELF, so a watch can report FolderGone twice or
// after its own removal.
constexpr std::uint32_t kFolderChanges = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

}

FolderWatch::FolderWatch()
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    , m_owner(::getpid())
{
}

int FolderWatch::Add(const std::string& folder, bool contents)
{
    if (!m_fd)
        return -1;
    std::uint32_t mask = kEntryChanges | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (contents)
        mask |= kContentChanges;
    return ::inotify_add_watch(m_fd.get(), folder.c_str(), mask);
}

void FolderWatch::Remove(int watch)
{
    if (m_fd && watch >= 0)
        ::inotify_rm_watch(m_fd.get(), watch);
}

std::vector<FolderWatch::Change> FolderWatch::Take()
{
    std::vector<Change> changes;
    if (!m_fd)
        return changes;
    // Reading here would take events out of the queue shared with the parent, so a child stops
    // before the read.
    if (::getpid() != m_owner) {
        changes.push_back({ Change::Kind::Lost, -1, {} });
        return changes;
    }
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        ssize_t got = ::read(m_fd.get(), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        // An empty queue ends the loop here, as read then fails with EAGAIN.
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof(event));
            const char* name = buffer + at + sizeof(event);
            // The length counts the name with its null padding: a 16-byte header and a length of
            // 16 move on by 32 bytes.
            at += static_cast<ssize_t>(sizeof(event) + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                changes.clear();
                changes.push_back({ Change::Kind::Lost, -1, {} });
                return changes;
            }
            if (event.mask & (IN_CREATE | IN_MOVED_TO))
                changes.push_back({ Change::Kind::Added, event.wd, std::string(name) });
            else if (event.mask & (IN_DELETE | IN_MOVED_FROM))
                changes.push_back({ Change::Kind::Removed, event.wd, std::string(name) });
            else if (event.mask & kContentChanges)
                changes.push_back({ Change::Kind::Written, event.wd, std::string(name) });
            else if (event.mask & kFolderChanges)
                changes.push_back({ Change::Kind::FolderGone, event.wd, {} });
        }
    }
    return changes;
}

}

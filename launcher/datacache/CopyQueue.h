#pragma once

#include "platform/Win32.h"

#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <vector>

namespace launcher::datacache {

// Files to copy, copied by a few threads at once while the walk that finds
// them goes on. The copies of a tree are independent of each other, and a
// host with several cores finishes the boot copy sooner when they overlap;
// a small tree is copied by the calling thread alone.
//
// Two threads making files in one folder wait for each other in the host's
// file system, which locks a folder for every name made in it: each thread
// keeps to a destination folder of its own while there are enough of them,
// and only the last folders of a finished walk are shared.
class CopyQueue {
public:
    CopyQueue() = default;
    ~CopyQueue();
    CopyQueue(const CopyQueue&) = delete;
    CopyQueue& operator=(const CopyQueue&) = delete;

    void Add(ce::WString from, ce::WString to);

    // Copies what is left, waits for the other threads; true when every
    // copy succeeded.
    bool Finish();

private:
    struct Job {
        ce::WString from;
        ce::WString to;
    };
    // The files bound for one destination folder, in the order found.
    struct FolderJobs {
        ce::WString folder;
        std::deque<Job> jobs;
        bool held { false };
    };
    using Folders = std::list<FolderJobs>;

    static DWORD Worker(LPVOID queue);
    void StartHelpers();
    // Takes and copies jobs until the queue is closed and empty.
    void Drain();
    // The next job of a thread that holds `held` (none: m_folders.end()),
    // under the lock; false when there is none for it now.
    bool Take(Folders::iterator& held, Job& job);
    void Release(Folders::iterator& held);
    bool AllTaken() const;
    void Copy(const Job& job);

    std::mutex m_mutex;
    std::condition_variable m_added;
    Folders m_folders;
    std::size_t m_added_count { 0 };
    bool m_closed { false };
    bool m_all_copied { true };
    std::vector<HANDLE> m_helpers;
};

}

#pragma once

#include "platform/Win32.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace launcher::datacache {

// Files to copy, copied by a few threads at once while the walk that finds
// them goes on. The copies of a tree are independent of each other, and a
// host with several cores finishes the boot copy sooner when they overlap;
// a small tree is copied by the calling thread alone.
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

    static DWORD Worker(LPVOID queue);
    void StartHelpers();
    // Takes and copies jobs until the queue is closed and empty.
    void Drain();
    void Copy(const Job& job);

    std::mutex m_mutex;
    std::condition_variable m_added;
    std::deque<Job> m_jobs;
    std::size_t m_added_count { 0 };
    bool m_closed { false };
    bool m_all_copied { true };
    std::vector<HANDLE> m_helpers;
};

}

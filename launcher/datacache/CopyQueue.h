#pragma once

#include "platform/Win32.h"

#include <atomic>
#include <vector>

// Files to copy, copied by a few threads at once. The copies of a tree are
// independent of each other, and a host with several cores finishes the
// boot copy sooner when they overlap; small batches are copied in place.
class CopyQueue {
public:
    void Add(ce::WString from, ce::WString to);

    // Copies every file (overwriting); true when every copy succeeded.
    bool Run();

private:
    struct Job {
        ce::WString from;
        ce::WString to;
    };

    static DWORD Worker(LPVOID queue);
    void CopyAll();

    std::vector<Job> m_jobs;
    std::atomic<std::size_t> m_next { 0 };
    std::atomic<bool> m_all_copied { true };
};

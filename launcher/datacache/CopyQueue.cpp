/*
 * Copies files on several threads while the caller still looks for more. Add queues a pair of
 * paths, and the sixteenth starts helpers that empty the queue through Drain. Finish closes the
 * queue, copies along on the calling thread, then waits for the helpers and reports whether every
 * copy succeeded.
 */
#include "datacache/CopyQueue.h"

#include <algorithm>
#include <thread>

namespace launcher::datacache {

namespace {

// Helpers start once this many files wait: below it they cost more than
// they give.
constexpr std::size_t kFilesBeforeHelpers = 16;
constexpr unsigned kMostThreads = 4;

}

CopyQueue::~CopyQueue()
{
    Finish();
}

void CopyQueue::Add(ce::WString from, ce::WString to)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({ std::move(from), std::move(to) });
        ++m_added_count;
    }
    m_added.notify_one();
    if (m_added_count == kFilesBeforeHelpers)
        StartHelpers();
}

void CopyQueue::StartHelpers()
{
    // An unknown core count comes back as 0 and is taken as 1, which starts no helper; 2 cores
    // start one, 8 start three.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The calling thread copies too once its walk is over.
    for (unsigned i = 1; i < std::min(cores, kMostThreads); ++i) {
        if (HANDLE thread = CreateThread(nullptr, 0, Worker, this, 0, nullptr))
            m_helpers.push_back(thread);
    }
}

DWORD CopyQueue::Worker(LPVOID queue)
{
    static_cast<CopyQueue*>(queue)->Drain();
    return 0;
}

void CopyQueue::Drain()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_added.wait(lock, [this] { return !m_jobs.empty() || m_closed; });
        // Empty here means closed too, so files queued before the close are still copied.
        if (m_jobs.empty())
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Copy locks this mutex itself when a copy fails, so holding it here would deadlock.
        lock.unlock();
        Copy(job);
        lock.lock();
    }
}

void CopyQueue::Copy(const Job& job)
{
    if (!CopyFileW(job.from.c_str(), job.to.c_str(), FALSE)) {
        std::lock_guard lock(m_mutex);
        m_all_copied = false;
    }
}

bool CopyQueue::Finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_added.notify_all();
    Drain();
    for (HANDLE thread : m_helpers) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    // The destructor runs Finish again and must not meet the closed handles.
    m_helpers.clear();
    std::lock_guard lock(m_mutex);
    return m_all_copied;
}

}

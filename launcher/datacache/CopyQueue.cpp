#include "datacache/CopyQueue.h"

#include <algorithm>
#include <thread>

namespace launcher::datacache {

namespace {

// Helpers start once this many files wait: below it they cost more than
// they give.
constexpr std::size_t kFilesBeforeHelpers = 16;
constexpr unsigned kMostThreads = 4;

ce::WStringView FolderOf(const ce::WString& path)
{
    return ce::WStringView(path).substr(0, path.rfind(u'\\'));
}

}

CopyQueue::~CopyQueue()
{
    Finish();
}

void CopyQueue::Add(ce::WString from, ce::WString to)
{
    {
        std::lock_guard lock(m_mutex);
        ce::WStringView folder = FolderOf(to);
        if (m_folders.empty() || m_folders.back().folder != folder) {
            // A folder copied to its end while the walk was still in it
            // gets no more files.
            if (!m_folders.empty() && m_folders.back().jobs.empty() && !m_folders.back().held)
                m_folders.pop_back();
            m_folders.push_back({ ce::WString(folder), {}, false });
        }
        m_folders.back().jobs.push_back({ std::move(from), std::move(to) });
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

void CopyQueue::Release(Folders::iterator& held)
{
    held->held = false;
    // The folder the walk is in may get more files.
    if (held->jobs.empty() && (m_closed || std::next(held) != m_folders.end()))
        m_folders.erase(held);
    held = m_folders.end();
}

bool CopyQueue::Take(Folders::iterator& held, Job& job)
{
    if (held != m_folders.end() && held->jobs.empty())
        Release(held);
    if (held == m_folders.end()) {
        held = std::find_if(
            m_folders.begin(), m_folders.end(), [](const FolderJobs& f) { return !f.held && !f.jobs.empty(); });
        if (held != m_folders.end())
            held->held = true;
    }
    Folders::iterator from = held;
    if (from == m_folders.end() && m_closed) {
        // The walk is over and every folder left has its thread: the
        // threads without one help.
        from = std::find_if(m_folders.begin(), m_folders.end(), [](const FolderJobs& f) { return !f.jobs.empty(); });
    }
    if (from == m_folders.end())
        return false;
    job = std::move(from->jobs.front());
    from->jobs.pop_front();
    return true;
}

bool CopyQueue::AllTaken() const
{
    return m_closed
        && std::all_of(m_folders.begin(), m_folders.end(), [](const FolderJobs& f) { return f.jobs.empty(); });
}

void CopyQueue::Drain()
{
    std::unique_lock lock(m_mutex);
    Folders::iterator held = m_folders.end();
    while (true) {
        Job job;
        bool taken = false;
        m_added.wait(lock, [&] { return (taken = Take(held, job)) || AllTaken(); });
        if (!taken) {
            if (held != m_folders.end())
                Release(held);
            return;
        }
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

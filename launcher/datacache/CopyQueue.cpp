#include "datacache/CopyQueue.h"

#include "platform/threads/ThreadApi.h"

#include <algorithm>
#include <thread>

namespace {

// Below this many files the threads cost more than they give.
constexpr std::size_t kFilesPerThread = 16;
constexpr unsigned kMostThreads = 4;

}

void CopyQueue::Add(ce::WString from, ce::WString to)
{
    m_jobs.push_back({ std::move(from), std::move(to) });
}

DWORD CopyQueue::Worker(LPVOID queue)
{
    static_cast<CopyQueue*>(queue)->CopyAll();
    return 0;
}

void CopyQueue::CopyAll()
{
    for (std::size_t index = m_next++; index < m_jobs.size(); index = m_next++) {
        if (!CopyFileW(m_jobs[index].from.c_str(), m_jobs[index].to.c_str(), FALSE))
            m_all_copied = false;
    }
}

bool CopyQueue::Run()
{
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::size_t helpers = std::min<std::size_t>(std::min(cores, kMostThreads), m_jobs.size() / kFilesPerThread);
    std::vector<HANDLE> threads;
    // The calling thread copies too, so one core means no extra thread.
    for (std::size_t i = 1; i < helpers; ++i) {
        if (HANDLE thread = CreateThread(nullptr, 0, Worker, this, 0, nullptr))
            threads.push_back(thread);
    }
    CopyAll();
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    m_jobs.clear();
    m_next = 0;
    return m_all_copied.exchange(true);
}

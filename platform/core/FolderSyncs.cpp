#include "platform/core/FolderSyncs.h"

#include "platform/core/HostIo.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace ce {

namespace {

class SyncThread {
public:
    static SyncThread& Instance()
    {
        // Never destroyed, since whatever ends after it at exit may still
        // ask for syncs, which are then made at once; the thread is stopped
        // at exit once it made the syncs due.
        static SyncThread& syncs = *new SyncThread;
        static const bool stops_at_exit = std::atexit([] { syncs.Stop(); }) == 0;
        (void)stops_at_exit;
        return syncs;
    }

    void Stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        // Asked for after the thread went, or with none ever started.
        SyncDue();
    }

    void Later(const std::string& folder)
    {
        std::unique_lock lock(m_mutex);
        if (!m_started && !m_stopping) {
            m_started = true;
            try {
                m_thread = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                // Without a thread the sync is made here and now.
                lock.unlock();
                SyncFolder(folder);
                return;
            }
        }
        if (!m_thread.joinable()) {
            lock.unlock();
            SyncFolder(folder);
            return;
        }
        // One sync covers every rename made in the folder before it.
        for (const std::string& due : m_due) {
            if (due == folder)
                return;
        }
        m_due.push_back(folder);
        m_wake.notify_one();
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [this] { return m_stopping || !m_due.empty(); });
            if (m_due.empty())
                return;
            std::string folder = std::move(m_due.front());
            m_due.pop_front();
            lock.unlock();
            SyncFolder(folder);
            lock.lock();
        }
    }

    void SyncDue()
    {
        std::deque<std::string> due;
        {
            std::lock_guard lock(m_mutex);
            due.swap(m_due);
        }
        for (const std::string& folder : due)
            SyncFolder(folder);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_due;
    bool m_started { false };
    bool m_stopping { false };
    std::thread m_thread;
};

}

void FolderSyncs::Later(const std::string& host_folder)
{
    SyncThread::Instance().Later(host_folder);
}

}

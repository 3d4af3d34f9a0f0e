#include "platform/core/FolderSyncs.h"

#include "platform/core/HostIo.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <pthread.h>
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
        static const bool registered = [] {
            std::atexit([] { syncs.Stop(); });
            // A child forked while the thread held the lock would wait for
            // it for ever; the child has no thread, and makes its syncs at
            // once.
            ::pthread_atfork([] { syncs.m_mutex.lock(); }, [] { syncs.m_mutex.unlock(); },
                [] {
                    syncs.m_mutex.unlock();
                    syncs.ForgetThread();
                });
            return true;
        }();
        (void)registered;
        return syncs;
    }

    void Stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread)
            m_thread->join();
        // Asked for after the thread went, or with none ever started.
        SyncDue();
    }

    void Later(const std::string& folder)
    {
        std::unique_lock lock(m_mutex);
        if (!m_started && !m_stopping) {
            m_started = true;
            try {
                m_thread = new std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                // Without a thread the sync is made here and now.
                lock.unlock();
                SyncFolder(folder);
                return;
            }
        }
        if (m_stopping || !m_thread) {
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
    // In a forked child, which has none of its parent's threads: the
    // parent's is not waited for, and the child makes its own syncs at once.
    void ForgetThread()
    {
        m_thread = nullptr;
        m_started = true;
    }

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
    // Never destroyed either: a forked child leaves its parent's alone.
    std::thread* m_thread { nullptr };
};

}

void FolderSyncs::Later(const std::string& host_folder)
{
    SyncThread::Instance().Later(host_folder);
}

}

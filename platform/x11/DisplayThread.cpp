#include "platform/x11/DisplayThread.h"

#include "platform/x11/XConnection.h"
#include "platform/x11/XEventReader.h"

#include <condition_variable>
#include <poll.h>

namespace ce {

DisplayThread::DisplayThread(XConnection& connection)
    : m_connection(connection)
{
}

DisplayThread::~DisplayThread()
{
    Stop();
}

void DisplayThread::Start(EventHandler on_event)
{
    m_on_event = std::move(on_event);
    m_thread = std::thread([this] { Run(); });
}

void DisplayThread::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.Signal();
    if (m_thread.joinable())
        m_thread.join();
}

bool DisplayThread::IsCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void DisplayThread::Submit(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    m_wake.Signal();
}

void DisplayThread::Call(const std::function<void()>& work)
{
    if (IsCurrent()) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    Submit([&] {
        work();
        std::lock_guard lock(mutex);
        done = true;
        done_changed.notify_one();
    });
    std::unique_lock lock(mutex);
    done_changed.wait(lock, [&] { return done; });
}

void DisplayThread::RunSubmitted()
{
    while (true) {
        std::function<void()> work;
        {
            std::lock_guard lock(m_mutex);
            if (m_work.empty())
                return;
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        work();
    }
}

bool DisplayThread::WorkWaiting()
{
    std::lock_guard lock(m_mutex);
    return !m_work.empty() || m_stopping;
}

bool DisplayThread::HandlePiece()
{
    XEventReader& events = m_connection.events();
    for (int handled = 0; handled < kPiece; ++handled) {
        if (m_connection.lost())
            return false;
        XEvent event;
        if (!events.Next(event)) {
            if (events.Broken())
                m_connection.MarkLost();
            return false;
        }
        m_on_event(event);
    }
    return true;
}

bool DisplayThread::HandleUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    auto until = std::chrono::steady_clock::now() + limit;
    XEventReader& events = m_connection.events();
    while (!done()) {
        if (m_connection.lost())
            return false;
        XFlush(m_connection.display());
        if (HandlePiece())
            continue;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return done();
        if (events.HasWaiting())
            continue;
        pollfd fd { m_connection.fd(), POLLIN, 0 };
        poll(&fd, 1, static_cast<int>(left.count()) + 1);
    }
    return true;
}

void DisplayThread::Run()
{
    XEventReader& events = m_connection.events();
    while (true) {
        if (WorkWaiting()) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    return;
            }
            RunSubmitted();
        }
        if (!m_connection.lost()) {
            // What the work asked for goes out now, not when the thread
            // next sleeps.
            XFlush(m_connection.display());
            if (HandlePiece())
                continue;
        }
        // About to sleep: whatever came in meanwhile, by this thread's own
        // flush or another thread's call, is handled first.
        events.BeginSleep();
        bool lost = m_connection.lost();
        if (!lost)
            XFlush(m_connection.display());
        if ((!lost && events.HasWaiting()) || WorkWaiting()) {
            events.EndSleep();
            continue;
        }
        pollfd fds[3] = { { m_wake.fd(), POLLIN, 0 }, { lost ? -1 : m_connection.fd(), POLLIN, 0 },
            { events.wake_fd(), POLLIN, 0 } };
        poll(fds, 3, -1);
        events.EndSleep();
        m_wake.Drain();
        events.DrainWake();
    }
}

}

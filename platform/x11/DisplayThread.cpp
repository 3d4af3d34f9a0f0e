/*
 * Runs a thread that handles X events and the work other threads submit, and sleeps in poll when
 * neither is left. The connection's descriptor wakes it for the server, m_wake for submitted work
 * and for stopping. Work passes through a queue under m_mutex, and Call adds a wait until it has
 * run. Events are taken in pieces of at most kPiece, so that submitted work gets its turn during a
 * flood of them.
 */
#include "platform/x11/DisplayThread.h"

#include "platform/x11/XConnection.h"
#include "platform/x11/XEventReader.h"

#include <condition_variable>
#include <poll.h>

namespace ce {

DisplayThread::DisplayThread(XConnection& connection)
    : m_connection(connection)
{
    m_connection.events().WakeThrough(&m_wake);
    m_connection.KeepOrderWith(this);
}

DisplayThread::~DisplayThread()
{
    // The thread is joined first, as until then it still uses the connection and m_wake.
    Stop();
    m_connection.KeepOrderWith(nullptr);
    m_connection.events().WakeThrough(nullptr);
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
        // Counted before the thread can take the work and counted down only after it has run, so
        // WorkUnfinished also covers work in progress.
        ++m_unfinished;
    }
    m_wake.Signal();
}

bool DisplayThread::WorkUnfinished()
{
    if (m_unfinished.load() == 0)
        return false;
    // A stopped thread runs nothing more.
    std::lock_guard lock(m_mutex);
    return !m_stopping;
}

void DisplayThread::Call(const std::function<void()>& work)
{
    // Waiting here on the thread itself would never end, since it is the one that has to run the
    // work.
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
        // Notified under the lock: mutex and done_changed live on the caller's stack, and the
        // caller cannot leave Call before the lock is released.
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
        // Runs without the lock, so the work may itself call Submit; this same loop then picks up
        // what it added.
        work();
        --m_unfinished;
    }
}

bool DisplayThread::WorkWaiting()
{
    std::lock_guard lock(m_mutex);
    return !m_work.empty() || m_stopping;
}

// True means a full piece was handled and more may be waiting; false means that events ran out or
// the connection is lost.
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

void DisplayThread::HandleWaiting(int pieces)
{
    if (m_connection.lost())
        return;
    m_connection.Flush();
    for (int piece = 0; piece < pieces; ++piece) {
        if (!HandlePiece() && !m_connection.events().HasWaiting())
            return;
    }
}

bool DisplayThread::Idle() const
{
    if (!m_polling.load())
        return false;
    // A negative descriptor is skipped by poll, which leaves a lost connection out. The zero
    // timeout only looks: input on either descriptor means the thread is about to wake.
    pollfd fds[2] = { { m_wake.fd(), POLLIN, 0 }, { m_connection.lost() ? -1 : m_connection.fd(), POLLIN, 0 } };
    return poll(fds, 2, 0) == 0;
}

bool DisplayThread::HandleUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    auto until = std::chrono::steady_clock::now() + limit;
    XEventReader& events = m_connection.events();
    while (true) {
        if (done())
            return true;
        if (m_connection.lost())
            return false;
        m_connection.Flush();
        if (HandlePiece())
            continue;
        // The replies that came with the last piece may be what was waited
        // for.
        if (done())
            return true;
        if (events.HasWaiting())
            continue;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd { m_connection.fd(), POLLIN, 0 };
        // The time left was cut to whole milliseconds: 2.7 becomes 2, and the extra one keeps the
        // wait from ending before the limit.
        poll(&fd, 1, static_cast<int>(left.count()) + 1);
    }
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
            m_connection.Flush();
            if (HandlePiece())
                continue;
        }
        // About to sleep: whatever came in meanwhile, by this thread's own
        // flush or another thread's call, is handled first.
        events.BeginSleep();
        bool lost = m_connection.lost();
        if (!lost)
            m_connection.Flush();
        // Events of a lost connection do not count: nothing above handles them any more, so they
        // would keep the loop from ever sleeping.
        if ((!lost && events.HasWaiting()) || WorkWaiting()) {
            events.EndSleep();
            continue;
        }
        pollfd fds[2] = { { m_wake.fd(), POLLIN, 0 }, { lost ? -1 : m_connection.fd(), POLLIN, 0 } };
        m_polling = true;
        poll(fds, 2, -1);
        m_polling = false;
        events.EndSleep();
        // Emptying the wake loses nothing, as Submit queues its work before it signals and the
        // loop looks at the queue next.
        m_wake.Drain();
    }
}

}

#include "platform/x11/DisplayThread.h"

#include "platform/x11/XConnection.h"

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

void DisplayThread::DrainEvents()
{
    ::Display* display = m_connection.display();
    // XPending sends what is buffered, then reads what the server sent.
    // Its answer of none is what lets the thread sleep, so it must be the
    // last Xlib call before the poll: any other (XFlush too) may move
    // events that arrived meanwhile from the socket into Xlib's own queue,
    // where the poll never sees them.
    while (!m_connection.lost() && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        m_on_event(event);
    }
}

void DisplayThread::Run()
{
    while (true) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
        }
        RunSubmitted();
        // Also sends everything asked for so far.
        DrainEvents();
        pollfd fds[2] = { { m_wake.fd(), POLLIN, 0 }, { m_connection.lost() ? -1 : m_connection.fd(), POLLIN, 0 } };
        poll(fds, 2, -1);
        m_wake.Drain();
    }
}

}

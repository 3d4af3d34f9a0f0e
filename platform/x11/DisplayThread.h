#pragma once

#include "platform/core/WakeEvent.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ce {

class XConnection;

// The one thread that reads the X server's events. Other threads hand it
// work (Submit, or Call to wait for the work to be done); it sleeps on the
// X connection and on a wake event that every submission signals, and
// gives each X event to `on_event`, a piece at a time with the submitted
// work in between, so that a flood of events delays no caller for long.
// Window procedures never run here: events become messages in the queues
// of the threads that own the windows.
class DisplayThread {
public:
    using EventHandler = std::function<void(XEvent&)>;

    explicit DisplayThread(XConnection& connection);
    ~DisplayThread();
    DisplayThread(const DisplayThread&) = delete;
    DisplayThread& operator=(const DisplayThread&) = delete;

    // Made first, so that the parts of a display can keep a reference;
    // started once they all exist, and stopped before any of them goes.
    void Start(EventHandler on_event);
    void Stop();

    void Submit(std::function<void()> work);
    // Whether work submitted so far is still to run or running: a request
    // made straight on the connection now could reach the server before
    // what that work asks for.
    bool WorkUnfinished();
    // Runs `work` on the display thread and waits for it; at once when
    // called there.
    void Call(const std::function<void()>& work);
    bool IsCurrent() const;

    // On the display thread, from submitted work (never from inside
    // `on_event`): handles events and replies until `done` holds, or for
    // at most `limit`; whether `done` held.
    bool HandleUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

    // On the display thread: handles what can be read without waiting, at
    // most `pieces` pieces of it.
    void HandleWaiting(int pieces);
    // Any thread: the display thread sleeps and nothing has come for it,
    // so everything the server sent so far has been handled.
    bool Idle() const;

    // Events handled between two looks at the submitted work.
    static constexpr int kPiece = 64;

private:
    void Run();
    void RunSubmitted();
    bool WorkWaiting();
    // Up to one piece of events; false when fewer were there.
    bool HandlePiece();

    XConnection& m_connection;
    EventHandler m_on_event;
    WakeEvent m_wake;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
    // Submitted and not yet done.
    std::atomic<int> m_unfinished { 0 };
    bool m_stopping { false };
    std::atomic<bool> m_polling { false };
    std::thread m_thread;
};

}

#pragma once

#include "platform/core/WakeEvent.h"
#include "platform/window/SentMessage.h"
#include "platform/window/WindowTypes.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace ce {

// The message queue of one thread: messages sent to it from other threads
// or processes, posted messages, the quit flag and the thread's timers.
// Retrieval follows Win32: sent messages are handled first (never
// returned), then posted ones in order, then WM_QUIT, then WM_PAINT while a
// window has something to paint, then WM_TIMER. Any thread may post or send
// to a queue; only its own thread retrieves. A waiting thread sleeps on an
// wake event that every post, send, reply and clock jump signals.
class MessageQueue : public std::enable_shared_from_this<MessageQueue> {
public:
    MessageQueue(DWORD thread_id);
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // The calling thread's queue, made on first use.
    static std::shared_ptr<MessageQueue> Current();
    // The queue of a thread that has one, else null.
    static std::shared_ptr<MessageQueue> OfThread(DWORD thread_id);
    static void WakeAll();

    DWORD thread_id() const { return m_thread_id; }
    bool alive();

    // Posted messages count against the queue's quota, as on Win32: past
    // kPostLimit waiting ones a post fails with ERROR_NOT_ENOUGH_QUOTA.
    // Input (taps and keys the system delivers) never counts and is never
    // refused, so a flood of posts cannot take the screen from its user.
    bool Post(const MSG& msg);
    bool PostInput(const MSG& msg);
    // A send from another process counts against the same quota; those of
    // this process's threads wait for their answer, which bounds them.
    bool PushSent(const std::shared_ptr<SentMessage>& sent, bool from_outside = false);
    static constexpr std::size_t kPostLimit = 10000;
    // Takes a send back that nobody has picked up yet.
    bool Withdraw(const std::shared_ptr<SentMessage>& sent);
    // Handles every message sent to this thread (called on it).
    void ProcessSent();
    void PostQuit(int code);
    void DropPostedFor(HWND hwnd);

    // GetMessage and PeekMessage: false when nothing was there and `wait`
    // was false.
    bool Take(MSG& out, HWND filter, UINT min, UINT max, UINT remove, bool wait);

    // Sleeps until something is posted or sent, a send is answered, the
    // clock jumps or device time reaches `deadline` (UINT64_MAX: no limit),
    // or `also` (a descriptor, or -1) turns readable.
    void WaitForWake(std::uint64_t deadline, int also = -1);
    void Wake();
    // When the earliest timer of the thread is due (UINT64_MAX: none).
    std::uint64_t NextTimerDue();

    UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    void KillTimersOf(HWND hwnd);
    bool HasTimerProc(HWND hwnd, UINT_PTR id, TIMERPROC proc);

    // The thread ends: pending sends are answered with 0, its windows go.
    void Shutdown();

    // Hung, asked of a thread that a message waits for: it has neither
    // looked for messages nor waited for them for five seconds
    // (SMTO_ABORTIFHUNG gives up on such a thread at once). A thread
    // that is merely slow to answer one message is not hung until it has
    // been at it that long. `allowance` is how much of the five seconds
    // passed before the message reached this process: a sender in another
    // one counts them from when it sent.
    bool Hung(std::uint64_t allowance = 0);
    static constexpr std::uint64_t kHungAfter = 5000;

    // How the thread's loop turns, in host time, for a service watchdog:
    // whether it waits for messages now, how many waits it began, and when
    // it last looked for messages or woke from a wait.
    struct Liveness {
        bool waiting { false };
        std::uint64_t waits { 0 };
        std::chrono::steady_clock::time_point last_look {};
    };
    Liveness Look();

private:
    struct Timer {
        HWND hwnd { nullptr };
        UINT_PTR id { 0 };
        UINT elapse { 0 };
        TIMERPROC proc { nullptr };
        std::uint64_t due { 0 };
    };

    // A window filter takes the window's messages and its children's.
    using Filter = std::vector<HWND>;
    static Filter FilterFor(HWND hwnd);
    static bool Passes(const Filter& filter, HWND hwnd);
    static bool InRange(UINT message, UINT min, UINT max);
    bool TakePosted(MSG& out, const Filter& filter, UINT min, UINT max, UINT remove);
    bool TakeTimer(MSG& out, const Filter& filter, UINT min, UINT max, UINT remove);

    DWORD m_thread_id { 0 };
    WakeEvent m_wake;
    std::mutex m_mutex;
    struct Posted {
        MSG msg;
        bool input { false };
    };
    std::deque<Posted> m_posted;
    // Posted messages waiting that are not input.
    std::size_t m_counted { 0 };
    std::size_t m_sent_from_outside { 0 };
    std::deque<std::shared_ptr<SentMessage>> m_sent;
    bool m_quit { false };
    int m_quit_code { 0 };
    std::vector<Timer> m_timers;
    UINT_PTR m_next_thread_timer { 0x7FFF0000 };
    bool m_alive { true };
    bool m_waiting { false };
    std::uint64_t m_last_retrieval { 0 };
    std::uint64_t m_waits { 0 };
    std::chrono::steady_clock::time_point m_last_look { std::chrono::steady_clock::now() };
};

}

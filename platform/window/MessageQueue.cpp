/*
 * Merges the work waiting for a thread (sent messages, posted messages, a quit flag, windows to
 * paint and timers) into one retrieval loop. Take runs on the owning thread, tries those sources
 * in that order and sleeps in WaitForWake when none has anything to give. Other threads find a
 * queue through the registry, add work under m_mutex and then signal the wake event, so the
 * sleeping loop looks again. Window procedures, tasks and completions run with m_mutex released,
 * because they may come back to the same queue. Shutdown closes the queue when its thread ends and
 * answers the senders still waiting.
 */
#include "platform/window/MessageQueue.h"

#include "platform/core/Clock.h"
#include "platform/core/LastError.h"
#include "platform/threads/Thread.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/MessageContext.h"
#include "platform/window/WindowManager.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <map>
#include <poll.h>

namespace ce {

namespace {

std::mutex& RegistryMutex()
{
    // Never destroyed: threads still running at exit may use it.
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

std::map<DWORD, std::weak_ptr<MessageQueue>>& Registry()
{
    // The entries are weak, so the registry never keeps the queue of an ended thread alive.
    static auto& registry = *new std::map<DWORD, std::weak_ptr<MessageQueue>>;
    return registry;
}

// The thread's queue lives as long as the thread; when the thread ends its
// waiting senders are released and its windows go.
struct QueueHolder {
    std::shared_ptr<MessageQueue> queue;
    ~QueueHolder()
    {
        if (queue)
            queue->Shutdown();
    }
};

thread_local QueueHolder t_holder;

constexpr std::uint64_t kNoDeadline = std::numeric_limits<std::uint64_t>::max();

}

// Runs on the thread that answers, on_complete included. The result is stored before done is set
// and the sender is woken last, so a sender that wakes finds both in place. A sender whose queue
// has gone is skipped.
void SentMessage::Complete(LRESULT value)
{
    result = value;
    done = true;
    if (on_complete)
        on_complete(value);
    if (auto queue = sender.lock())
        queue->Wake();
}

// Retrieval time starts at the present, not at 0: otherwise a thread made when the clock reads
// 60000 would count as hung before its first look for messages.
MessageQueue::MessageQueue(DWORD thread_id)
    : m_thread_id(thread_id)
    , m_last_retrieval(Clock::Instance().Now())
{
}

std::shared_ptr<MessageQueue> MessageQueue::Current()
{
    if (!t_holder.queue) {
        // Timers sleep in host time; a manual or rescaled clock wakes them.
        static const int listener = Clock::Instance().AddListener([] { MessageQueue::WakeAll(); });
        (void)listener;
        // The thread's holder keeps the queue alive. The registry assignment overwrites an entry
        // left under the same thread id.
        t_holder.queue = std::make_shared<MessageQueue>(CurrentThreadId());
        std::lock_guard lock(RegistryMutex());
        Registry()[t_holder.queue->thread_id()] = t_holder.queue;
    }
    return t_holder.queue;
}

std::shared_ptr<MessageQueue> MessageQueue::OfThread(DWORD thread_id)
{
    std::lock_guard lock(RegistryMutex());
    auto it = Registry().find(thread_id);
    return it == Registry().end() ? nullptr : it->second.lock();
}

void MessageQueue::WakeAll()
{
    // Strong references are gathered first, so that the queues are signalled without holding the
    // registry mutex and none can vanish in between.
    std::vector<std::shared_ptr<MessageQueue>> queues;
    {
        std::lock_guard lock(RegistryMutex());
        for (const auto& [id, weak] : Registry()) {
            if (auto queue = weak.lock())
                queues.push_back(queue);
        }
    }
    for (const auto& queue : queues)
        queue->Wake();
}

bool MessageQueue::alive()
{
    std::lock_guard lock(m_mutex);
    return m_alive;
}

void MessageQueue::Wake()
{
    m_wake.Signal();
}

bool MessageQueue::Post(const MSG& msg)
{
    {
        // The alive check and the append share one lock, so nothing can slip in after Shutdown has
        // emptied the queue. With 10000 counted messages waiting, the next post is refused until
        // one is taken or dropped.
        std::lock_guard lock(m_mutex);
        if (!m_alive)
            return FailWith(ERROR_INVALID_WINDOW_HANDLE);
        if (m_counted >= kPostLimit)
            return FailWith(ERROR_NOT_ENOUGH_QUOTA);
        m_posted.push_back(Posted { msg, false });
        ++m_counted;
    }
    Wake();
    return true;
}

bool MessageQueue::PostInput(const MSG& msg)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_alive)
            return FailWith(ERROR_INVALID_WINDOW_HANDLE);
        // The input mark must stay with the message: it tells TakePosted and DropPostedFor not to
        // lower m_counted for something that never raised it.
        m_posted.push_back(Posted { msg, true });
    }
    Wake();
    return true;
}

bool MessageQueue::PushSent(const std::shared_ptr<SentMessage>& sent, bool from_outside)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_alive)
            return FailWith(ERROR_INVALID_WINDOW_HANDLE);
        // Sends from outside have a counter of their own, measured against the same limit as
        // posts. The choice is stored in the send, so that Withdraw and ProcessSent lower the
        // counter only for sends that raised it.
        if (from_outside) {
            if (m_sent_from_outside >= kPostLimit)
                return FailWith(ERROR_NOT_ENOUGH_QUOTA);
            ++m_sent_from_outside;
        }
        sent->counted = from_outside;
        m_sent.push_back(sent);
    }
    Wake();
    return true;
}

// False means that the send is no longer queued: its receiver may be handling it now, or has
// answered it.
bool MessageQueue::Withdraw(const std::shared_ptr<SentMessage>& sent)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find(m_sent.begin(), m_sent.end(), sent);
    if (it == m_sent.end())
        return false;
    if (sent->counted)
        --m_sent_from_outside;
    m_sent.erase(it);
    return true;
}

void MessageQueue::ProcessSent()
{
    // Takes one send at a time and looks at the front again after each. A handler may therefore
    // queue more sends or re-enter this method, and no send is handled twice.
    while (true) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard lock(m_mutex);
            if (m_sent.empty())
                return;
            sent = m_sent.front();
            m_sent.pop_front();
            if (sent->counted)
                --m_sent_from_outside;
        }
        sent->picked_up = true;
        // A task runs on this thread in place of a window procedure and is answered with 0.
        if (sent->task) {
            sent->task();
            sent->Complete(0);
            continue;
        }
        // The procedure is copied under the window lock but called without it, since it may use
        // the window manager itself. A window that is gone or being destroyed gets no call, and
        // the sender receives 0.
        WNDPROC proc = nullptr;
        {
            auto lock = WindowManager::Instance().Lock();
            if (auto window = WindowManager::Instance().Get(lock, sent->hwnd); window && !window->destroying)
                proc = window->proc;
        }
        LRESULT result = 0;
        if (proc) {
            MessageContext context { sent->source, sent->notify ? ISMEX_NOTIFY : ISMEX_SEND, sent };
            result = CallProcedure(sent->hwnd, proc, sent->message, sent->wParam, sent->lParam, context);
        }
        // An early ReplyMessage has answered already.
        if (!sent->done)
            sent->Complete(result);
    }
}

// Quit is a flag, not a queued message, so posted messages that pass the filter still come out
// first. A second call before retrieval replaces the code.
void MessageQueue::PostQuit(int code)
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_quit_code = code;
    }
    Wake();
}

void MessageQueue::DropPostedFor(HWND hwnd)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_posted, [this, hwnd](const Posted& posted) {
        if (posted.msg.hwnd != hwnd)
            return false;
        if (!posted.input)
            --m_counted;
        return true;
    });
}

MessageQueue::Filter MessageQueue::FilterFor(HWND hwnd)
{
    // An empty filter lets every window through. Otherwise the list grows while it is walked: A
    // with children B and C, and D under B, gives A, B, C, D. The walk uses an index because
    // push_back may move the elements.
    Filter filter;
    if (!hwnd)
        return filter;
    WindowManager& manager = WindowManager::Instance();
    auto lock = manager.Lock();
    filter.push_back(hwnd);
    for (std::size_t i = 0; i < filter.size(); ++i) {
        for (const auto& child : manager.Children(lock, filter[i]))
            filter.push_back(child->hwnd);
    }
    return filter;
}

bool MessageQueue::Passes(const Filter& filter, HWND hwnd)
{
    return filter.empty() || std::find(filter.begin(), filter.end(), hwnd) != filter.end();
}

bool MessageQueue::InRange(UINT message, UINT min, UINT max)
{
    // Two zeros mean no range at all; otherwise both ends are included, and a min above max
    // matches nothing.
    if (min == 0 && max == 0)
        return true;
    return message >= min && message <= max;
}

bool MessageQueue::TakePosted(MSG& out, const Filter& filter, UINT min, UINT max, UINT remove)
{
    std::lock_guard lock(m_mutex);
    // The first match in posting order wins, and messages passed over keep their place. Without
    // PM_REMOVE the message stays queued and still counts against the quota.
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (!Passes(filter, it->msg.hwnd))
            continue;
        if (!InRange(it->msg.message, min, max))
            continue;
        out = it->msg;
        if (remove & PM_REMOVE) {
            if (!it->input)
                --m_counted;
            m_posted.erase(it);
        }
        return true;
    }
    return false;
}

bool MessageQueue::TakeTimer(MSG& out, const Filter& filter, UINT min, UINT max, UINT remove)
{
    if (!InRange(WM_TIMER, min, max))
        return false;
    std::uint64_t now = Clock::Instance().Now();
    std::lock_guard lock(m_mutex);
    Timer* earliest = nullptr;
    // Among the timers that are due, the one overdue longest goes first, so a short period cannot
    // starve the others. On equal times the one set first wins.
    for (Timer& timer : m_timers) {
        if (timer.due > now || !Passes(filter, timer.hwnd))
            continue;
        if (!earliest || timer.due < earliest->due)
            earliest = &timer;
    }
    if (!earliest)
        return false;
    out = MSG { earliest->hwnd, WM_TIMER, earliest->id, reinterpret_cast<LPARAM>(earliest->proc),
        static_cast<DWORD>(now), POINT { 0, 0 }, 0 };
    // With due 1000, elapse 100 and now 1250, the step is 100 * (250 / 100 + 1) = 300, so the next
    // tick is at 1300. SetTimer keeps elapse at or above USER_TIMER_MINIMUM, which rules out a
    // division by zero. A peek without PM_REMOVE leaves the timer due.
    if (remove & PM_REMOVE) {
        // The next tick is the next period boundary after now: missed ticks
        // are dropped, and the timer does not drift.
        earliest->due += static_cast<std::uint64_t>(earliest->elapse) * ((now - earliest->due) / earliest->elapse + 1);
    }
    return true;
}

std::uint64_t MessageQueue::NextTimerDue()
{
    std::lock_guard lock(m_mutex);
    std::uint64_t next = kNoDeadline;
    for (const Timer& timer : m_timers)
        next = std::min(next, timer.due);
    return next;
}

bool MessageQueue::Hung(std::uint64_t allowance)
{
    std::lock_guard lock(m_mutex);
    // A thread asleep in WaitForWake is never hung. With the last retrieval at 10000 and now
    // 13000, an allowance of 2500 makes 5500 and the thread is hung; without the allowance 3000 is
    // still within the limit.
    return !m_waiting && Clock::Instance().Now() - m_last_retrieval + allowance > kHungAfter;
}

MessageQueue::Liveness MessageQueue::Look()
{
    std::lock_guard lock(m_mutex);
    return Liveness { m_waiting, m_waits, m_last_look };
}

bool MessageQueue::Take(MSG& out, HWND filter, UINT min, UINT max, UINT remove, bool wait)
{
    {
        std::lock_guard lock(m_mutex);
        m_last_retrieval = Clock::Instance().Now();
        m_last_look = std::chrono::steady_clock::now();
    }
    while (true) {
        ThreadStop::Check();
        // Draining must come before the sources are searched: a post that arrives during the
        // search then leaves its signal pending and ends the next sleep at once. Draining
        // afterwards could lose that signal.
        m_wake.Drain();
        Display::Screen().Pump();
        ProcessSent();
        // Built anew on each pass, because the handlers just run may have created or destroyed
        // child windows.
        Filter windows = FilterFor(filter);
        if (TakePosted(out, windows, min, max, remove))
            return true;
        {
            std::lock_guard lock(m_mutex);
            // WM_QUIT ignores both the window filter and the message range. A peek without
            // PM_REMOVE leaves the flag set, so it is seen again.
            if (m_quit) {
                out = MSG { nullptr, WM_QUIT, static_cast<WPARAM>(m_quit_code), 0, GetTickCount(), POINT { 0, 0 }, 0 };
                if (remove & PM_REMOVE)
                    m_quit = false;
                return true;
            }
        }
        // PM_REMOVE has no effect on a paint message: it is made on the spot and keeps coming
        // while the window still has something to paint.
        if (InRange(WM_PAINT, min, max)) {
            HWND paint = nullptr;
            {
                auto lock = WindowManager::Instance().Lock();
                paint = WindowManager::Instance().FindWindowToPaint(lock, m_thread_id, filter);
            }
            if (paint) {
                out = MSG { paint, WM_PAINT, 0, 0, GetTickCount(), POINT { 0, 0 }, 0 };
                return true;
            }
        }
        if (TakeTimer(out, windows, min, max, remove))
            return true;
        if (!wait)
            return false;
        // A thread terminated since the check above (by a handler run here)
        // leaves by unwinding too; one whose stack is unwinding already
        // never blocks again.
        if (ThreadStop::Requested()) {
            ThreadStop::Check();
            return false;
        }
        // Sleeping only as long as the earliest timer allows lets the next pass find it due.
        WaitForWake(NextTimerDue());
    }
}

void MessageQueue::WaitForWake(std::uint64_t deadline, int also)
{
    // A timeout of -1 makes poll wait without limit.
    int timeout = -1;
    if (deadline != kNoDeadline) {
        auto host = Clock::Instance().HostDeadline(deadline);
        auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(host - std::chrono::steady_clock::now()).count();
        // Round up, so that the deadline has passed on waking.
        left += 1;
        // The count above drops fractions: 2.7 ms left becomes 2, then 3 with the extra one. A
        // deadline already past gives 0, and a distant one is cut to an hour, after which Take
        // looks again and sleeps anew.
        timeout = static_cast<int>(std::clamp<long long>(left, 0, 3600 * 1000));
    }
    // Without a wake descriptor (none could be made) the queue is polled.
    if (!m_wake.valid() && (timeout < 0 || timeout > 10))
        timeout = 10;
    // poll skips entries with a negative descriptor, so a display without events and an unused
    // `also` need no special case.
    pollfd fds[3] = { { m_wake.fd(), POLLIN, 0 }, { Display::Screen().EventFd(), POLLIN, 0 }, { also, POLLIN, 0 } };
    int count = 3;
    {
        std::lock_guard lock(m_mutex);
        // Marks the sleep for Hung and Look. The retrieval time is renewed after waking, so a long
        // sleep is not held against the thread once it runs again.
        m_waiting = true;
        ++m_waits;
    }
    poll(fds, count, timeout);
    {
        std::lock_guard lock(m_mutex);
        m_waiting = false;
        m_last_retrieval = Clock::Instance().Now();
        m_last_look = std::chrono::steady_clock::now();
    }
    m_wake.Drain();
}

UINT_PTR MessageQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    std::uint64_t due = Clock::Instance().Now() + elapse;
    {
        std::lock_guard lock(m_mutex);
        auto existing = std::find_if(
            m_timers.begin(), m_timers.end(), [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
        // A thread timer that does not exist yet gets a fresh id, whatever the caller passed; an
        // existing one keeps its id and is replaced.
        if (hwnd == nullptr && existing == m_timers.end())
            id = m_next_thread_timer++;
        if (existing != m_timers.end()) {
            // Setting an existing timer replaces it and starts its period anew.
            existing->elapse = elapse;
            existing->proc = proc;
            existing->due = due;
        } else {
            m_timers.push_back(Timer { hwnd, id, elapse, proc, due });
        }
    }
    // The sleeping loop must work out its deadline again, as this timer may be due before the one
    // it waits for.
    Wake();
    // A window timer with id 0 is reported as 1, since 0 would read as failure; the timer itself
    // keeps id 0.
    return hwnd == nullptr ? id : (id ? id : 1);
}

bool MessageQueue::KillTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard lock(m_mutex);
    // Ticks are made on retrieval and not queued here, so a killed timer leaves none behind.
    auto count = std::erase_if(m_timers, [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
    return count > 0;
}

void MessageQueue::KillTimersOf(HWND hwnd)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_timers, [&](const Timer& timer) { return timer.hwnd == hwnd; });
}

bool MessageQueue::HasTimerProc(HWND hwnd, UINT_PTR id, TIMERPROC proc)
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_timers.begin(), m_timers.end(),
        [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id && timer.proc == proc; });
}

void MessageQueue::Shutdown()
{
    // The sends are moved out and answered after the lock is released, because Complete runs a
    // callback and wakes other queues. Clearing m_alive under the same lock keeps later sends from
    // joining and waiting forever.
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
        std::lock_guard lock(m_mutex);
        m_alive = false;
        pending.swap(m_sent);
        m_sent_from_outside = 0;
        m_posted.clear();
        m_counted = 0;
        m_timers.clear();
    }
    for (const auto& sent : pending)
        sent->Complete(0);
    // The windows are removed under the window lock, and the display is told once it is released.
    // No WM_DESTROY is sent here.
    std::vector<HWND> gone;
    {
        WindowManager& manager = WindowManager::Instance();
        auto lock = manager.Lock();
        for (const auto& window : manager.WindowsOfThread(lock, m_thread_id)) {
            window->destroying = true;
            gone.push_back(window->hwnd);
            manager.Remove(lock, window->hwnd);
        }
    }
    for (HWND hwnd : gone)
        Display::Screen().WindowDestroyed(hwnd);
    std::lock_guard lock(RegistryMutex());
    auto it = Registry().find(m_thread_id);
    // The entry goes only if it still names this queue; one registered since under the same thread
    // id stays.
    if (it != Registry().end() && it->second.lock().get() == this)
        Registry().erase(it);
}

}

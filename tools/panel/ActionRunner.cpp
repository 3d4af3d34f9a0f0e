/*
 * Carries work from the window's thread to one worker thread and the results back, with the queue
 * and the outcome list under one mutex. Run adds or replaces an entry and wakes Work, which runs
 * it unlocked, keeps its outcome and posts the done message. The window then collects with Take.
 */
#include "ActionRunner.h"

#include "platform/window/WindowApi.h"

#include <algorithm>
#include <exception>

namespace panel {

ActionRunner::ActionRunner(HWND window, UINT done_message)
    : m_window(window)
    , m_done_message(done_message)
    , m_thread([this] { Work(); })
{
}

ActionRunner::~ActionRunner()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Actions still waiting are dropped, but one already running is finished before the join
        // returns.
        m_waiting.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

void ActionRunner::Run(const std::string& name, Action action)
{
    {
        std::lock_guard lock(m_mutex);
        auto waiting = std::find_if(m_waiting.begin(), m_waiting.end(), [&](const auto& entry) { return entry.first == name; });
        if (waiting != m_waiting.end())
            waiting->second = std::move(action);
        else
            m_waiting.emplace_back(name, std::move(action));
    }
    m_changed.notify_all();
}

std::vector<ActionRunner::Outcome> ActionRunner::Take()
{
    std::lock_guard lock(m_mutex);
    std::vector<Outcome> outcomes;
    outcomes.swap(m_outcomes);
    return outcomes;
}

void ActionRunner::Work()
{
    while (true) {
        Action action;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping)
                return;
            // Taken out before it runs, so a later Run of the same name queues a new entry.
            action = std::move(m_waiting.front().second);
            m_waiting.pop_front();
        }
        Outcome outcome;
        try {
            outcome.text = action();
        } catch (const std::exception& error) {
            outcome.text = error.what();
            outcome.failed = true;
        }
        {
            std::lock_guard lock(m_mutex);
            m_outcomes.push_back(std::move(outcome));
        }
        // Posted after the outcome is stored, so Take finds it.
        PostMessageW(m_window, m_done_message, 0, 0);
    }
}

}

#pragma once

#include "platform/window/WindowTypes.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace panel {

// Carries out the panel's commands on a thread of its own, one after the
// other, so that a command that waits (a restart, a copy to the SD card, a
// program that does not answer) never holds up the window. Each outcome is
// kept for the window, which is told by a posted message; the thread never
// touches the window otherwise.
class ActionRunner {
public:
    // What came of it, said to the person; a failure throws.
    using Action = std::function<std::string()>;
    struct Outcome {
        std::string text;
        bool failed { false };
    };

    ActionRunner(HWND window, UINT done_message);
    ~ActionRunner();
    ActionRunner(const ActionRunner&) = delete;
    ActionRunner& operator=(const ActionRunner&) = delete;

    // An action of that name still waiting is replaced: a slider being
    // dragged has only where it stands now reported.
    void Run(const std::string& name, Action action);
    // The outcomes since the last call, oldest first.
    std::vector<Outcome> Take();

private:
    void Work();

    HWND m_window;
    UINT m_done_message;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<std::string, Action>> m_waiting;
    std::vector<Outcome> m_outcomes;
    bool m_stopping { false };
    std::thread m_thread;
};

}

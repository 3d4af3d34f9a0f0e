#pragma once

#include "platform/core/UniqueFd.h"

#include <thread>

namespace launcher::shell {

// SIGINT and SIGTERM end the launcher the orderly way: the main window is
// sent WM_DESTROY as the system would send it, so the state is saved and
// the middleware released before the message loop ends. The signals are
// blocked in every thread and taken by a watcher thread, so no handler runs
// inside the program; the watcher only posts. A signal that comes while the
// launcher is still starting waits for its main window.
//
// Made first in main, before any other thread exists (threads inherit the
// blocked signals); programs the launcher starts get them back.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void Watch();

    ce::UniqueFd m_signals;
    ce::UniqueFd m_stop;
    std::thread m_watcher;
};

}

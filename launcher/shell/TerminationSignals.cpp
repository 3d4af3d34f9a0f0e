#include "shell/TerminationSignals.h"

#include "platform/window/ServiceNotifier.h"
#include "platform/window/WindowApi.h"
#include "shell/MainWindow.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace launcher::shell {

namespace {

// How often a signal that came before the main window looks for it.
constexpr int kWindowLookMs = 50;

sigset_t TerminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}

TerminationSignals::TerminationSignals()
{
    sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_signals.Reset(signalfd(-1, &set, SFD_CLOEXEC));
    m_stop.Reset(eventfd(0, EFD_CLOEXEC));
    if (m_signals && m_stop)
        m_watcher = std::thread([this] { Watch(); });
}

TerminationSignals::~TerminationSignals()
{
    if (m_watcher.joinable()) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(m_stop.get(), &one, sizeof one);
        m_watcher.join();
    }
    // The signals stay blocked: the process is ending, and one that comes
    // now must not kill it halfway through.
}

void TerminationSignals::Watch()
{
    bool pending = false;
    while (true) {
        pollfd fds[2] = { { m_signals.get(), POLLIN, 0 }, { m_stop.get(), POLLIN, 0 } };
        int ready = ::poll(fds, 2, pending ? kWindowLookMs : -1);
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info {};
            if (::read(m_signals.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                pending = true;
                // The end begins now: a service manager hears it at once.
                ce::ServiceNotifier::Stopping();
            }
        }
        if (!pending)
            continue;
        // A queue that is full (another program floods it) refuses the
        // post: it is tried again until it goes in.
        if (HWND main_window = MainWindow::Current(); main_window && PostMessageW(main_window, WM_DESTROY, 0, 0))
            pending = false;
    }
}

}

/*
 * Starts a program for a test, signals it and collects its end. Kill and Wait share m_reaped:
 * whichever collects the exit status sets it, and after that neither uses the pid again, since the
 * system may give it to another process.
 */
#include "ChildProcess.h"

#include "TiedSpawn.h"

#include "platform/core/UniqueFd.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>

namespace testing_support {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& output)
{
    m_pid = SpawnTied(argv, SpawnOptions { output });
    // The destructor does not run when a constructor throws, so Kill never sees a pid of -1, which
    // kill() would take as every process it may signal.
    if (m_pid < 0)
        throw std::runtime_error("cannot start " + argv.front());
}

ChildProcess::~ChildProcess()
{
    if (!m_reaped)
        Kill();
}

void ChildProcess::Stop()
{
    kill(m_pid, SIGSTOP);
}

void ChildProcess::Continue()
{
    kill(m_pid, SIGCONT);
}

void ChildProcess::Kill()
{
    if (m_reaped)
        return;
    // SIGKILL also ends a program that Stop has halted, so the wait below comes to an end.
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_reaped = true;
}

int ChildProcess::Wait(int timeout_ms)
{
    if (m_reaped)
        return -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The child's pidfd turns readable the moment it ends, so the wait ends
    // then, not at the next look; without one (an old kernel) it looks
    // every 10 ms.
    ce::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0)));
    while (true) {
        int status = 0;
        // Looks before it checks the time, so a timeout of 0 still notices a program that has
        // ended.
        pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_reaped = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return -1;
        if (pidfd) {
            pollfd ended { pidfd.get(), POLLIN, 0 };
            // The cast cuts 2.7 ms to 2; one more makes it 3, past the deadline.
            poll(&ended, 1, static_cast<int>(left.count()) + 1);
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
    }
}

}

#include "ChildProcess.h"

#include "TiedSpawn.h"

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

namespace testing_support {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& output)
{
    m_pid = SpawnTied(argv, SpawnOptions { output });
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
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_reaped = true;
}

int ChildProcess::Wait(int timeout_ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!m_reaped) {
        int status = 0;
        pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_reaped = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() >= until)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

}

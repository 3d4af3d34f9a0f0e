#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

// Another program of the terminal, running beside the test: started at
// once, killed (if still running) when the object goes.
class ChildProcess {
public:
    // Standard output and error go to `output` (a host file) when given.
    explicit ChildProcess(const std::vector<std::string>& argv, const std::string& output = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    void Stop();     // SIGSTOP: alive, but never answers
    void Continue(); // SIGCONT
    void Kill();     // SIGKILL, and reaped
    // The exit code once it ended within `timeout_ms`, else -1.
    int Wait(int timeout_ms);

private:
    pid_t m_pid { -1 };
    bool m_reaped { false };
};

}

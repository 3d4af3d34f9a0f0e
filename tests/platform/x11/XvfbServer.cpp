#include "XvfbServer.h"

#include "TiedSpawn.h"

#include "platform/core/UniqueFd.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

XvfbServer::XvfbServer(const std::string& size)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        throw std::runtime_error("cannot make a pipe for Xvfb");
    ce::UniqueFd reading(pipe_fds[0]);
    ce::UniqueFd writing(pipe_fds[1]);
    // Xvfb picks a free display number itself and writes it to the pipe
    // once it accepts connections.
    std::string fd_text = std::to_string(writing.get());
    // Its output goes nowhere: a server must never hold the test runner's
    // output open.
    m_pid = SpawnTied({ "Xvfb", "-displayfd", fd_text, "-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset" },
        SpawnOptions { "/dev/null", writing.get(), true });
    writing.Reset();
    if (m_pid < 0)
        throw std::runtime_error("cannot start Xvfb: is it installed (scripts/setup)?");
    std::string number;
    pollfd wait { reading.get(), POLLIN, 0 };
    while (poll(&wait, 1, 10000) > 0) {
        char c = 0;
        if (read(reading.get(), &c, 1) != 1 || c == '\n')
            break;
        number.push_back(c);
    }
    reading.Reset();
    if (number.empty())
        throw std::runtime_error("Xvfb did not start");
    m_display = ":" + number;
    setenv("DISPLAY", m_display.c_str(), 1);
}

XvfbServer::~XvfbServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

}

#include "XephyrServer.h"

#include "TiedSpawn.h"

#include "platform/core/UniqueFd.h"

#include <csignal>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

XephyrServer::XephyrServer(const std::string& desktop)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        throw std::runtime_error("cannot make a pipe for Xephyr");
    ce::UniqueFd reading(pipe_fds[0]);
    ce::UniqueFd writing(pipe_fds[1]);
    std::string fd_text = std::to_string(writing.get());
    // Xephyr finds the desktop by DISPLAY; this process keeps its own.
    const char* own = std::getenv("DISPLAY");
    std::optional<std::string> saved = own ? std::optional<std::string>(own) : std::nullopt;
    setenv("DISPLAY", desktop.c_str(), 1);
    m_pid = SpawnTied({ "Xephyr", "-displayfd", fd_text, "-screen", "800x480x24", "-no-host-grab", "-nolisten", "tcp",
                          "-noreset" },
        SpawnOptions { "/dev/null", writing.get(), true });
    if (saved)
        setenv("DISPLAY", saved->c_str(), 1);
    else
        unsetenv("DISPLAY");
    writing.Reset();
    if (m_pid < 0)
        throw std::runtime_error("cannot start Xephyr: is it installed (scripts/setup)?");
    std::string number;
    pollfd wait { reading.get(), POLLIN, 0 };
    while (poll(&wait, 1, 10000) > 0) {
        char c = 0;
        if (read(reading.get(), &c, 1) != 1 || c == '\n')
            break;
        number.push_back(c);
    }
    if (number.empty())
        throw std::runtime_error("Xephyr did not start");
    m_display = ":" + number;
}

XephyrServer::~XephyrServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

}

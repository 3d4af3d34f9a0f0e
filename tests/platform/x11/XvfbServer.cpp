#include "XvfbServer.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

XvfbServer::XvfbServer()
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        throw std::runtime_error("cannot make a pipe for Xvfb");
    // Xvfb picks a free display number itself and writes it to the pipe
    // once it accepts connections.
    std::string fd_text = std::to_string(pipe_fds[1]);
    const char* argv[] = { "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "800x480x24", "-nolisten", "tcp",
        "-noreset", nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
    int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        throw std::runtime_error("cannot start Xvfb: is it installed (scripts/setup)?");
    }
    std::string number;
    pollfd wait { pipe_fds[0], POLLIN, 0 };
    while (poll(&wait, 1, 10000) > 0) {
        char c = 0;
        if (read(pipe_fds[0], &c, 1) != 1 || c == '\n')
            break;
        number.push_back(c);
    }
    close(pipe_fds[0]);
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

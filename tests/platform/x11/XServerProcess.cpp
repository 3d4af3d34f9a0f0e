/*
 * Runs an X server as a child process and learns its display through a pipe: the server gets the
 * write end as its -displayfd, and the digits it writes there become the ":N" that callers use.
 * The returned struct carries the pid, by which StopXServer later ends and reaps that child.
 */
#include "XServerProcess.h"

#include "TiedSpawn.h"

#include "platform/core/UniqueFd.h"

#include <csignal>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

XServerProcess StartXServer(const std::string& program, const std::vector<std::string>& arguments)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        throw std::runtime_error("cannot make a pipe for " + program);
    ce::UniqueFd reading(pipe_fds[0]);
    ce::UniqueFd writing(pipe_fds[1]);
    std::vector<std::string> argv { program, "-displayfd", std::to_string(writing.get()) };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    XServerProcess server;
    server.pid = SpawnTied(argv, SpawnOptions { "/dev/null", writing.get(), true });
    // With this copy closed, a server that dies early ends the read below at once, not after the
    // 10 s time-out.
    writing.Reset();
    if (server.pid < 0)
        throw std::runtime_error("cannot start " + program + ": is it installed (scripts/setup)?");
    std::string number;
    pollfd wait { reading.get(), POLLIN, 0 };
    while (poll(&wait, 1, 10000) > 0) {
        char c = 0;
        if (read(reading.get(), &c, 1) != 1 || c == '\n')
            break;
        number.push_back(c);
    }
    // Empty after a time-out as well as after an early end of file.
    if (number.empty()) {
        StopXServer(server);
        throw std::runtime_error(program + " did not start");
    }
    server.display = ":" + number;
    return server;
}

void StopXServer(XServerProcess& server)
{
    if (server.pid <= 0)
        return;
    kill(server.pid, SIGTERM);
    int status = 0;
    waitpid(server.pid, &status, 0);
    server.pid = -1;
}

}

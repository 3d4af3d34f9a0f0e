/*
 * Forks and execs a program whose life is bound to the caller's, with its output and descriptors
 * arranged in the child before the exec.
 */
#include "TiedSpawn.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace testing_support {

pid_t SpawnTied(const std::vector<std::string>& argv, const SpawnOptions& options)
{
    std::vector<std::string> words = argv;
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    pid_t parent = getpid();

    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The child: only calls that are safe after fork until exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died between fork and prctl, its death signal would never come; a changed
    // parent pid shows that case.
    if (getppid() != parent)
        _exit(127);
    if (!options.output.empty()) {
        int fd = open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            _exit(127);
        dup2(fd, 1);
        dup2(fd, 2);
    }
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != options.keep_fd)
            close(fd);
    }
    if (options.search_path)
        execvp(pointers[0], pointers.data());
    else
        execv(pointers[0], pointers.data());
    // Reached only when exec fails: the caller already has the pid and sees just exit code 127.
    _exit(127);
}

}

/*
 * Runs the termctl program as a child process and returns its exit code and everything it wrote.
 * The argument list and a small, chosen environment are built first, and standard output and error
 * are sent to two files in the device root. The call then blocks until the child ends, reads both
 * files and deletes them. A device root must be set even when with_root is false, since the files
 * are kept there.
 */
#include "TermctlRun.h"

#include "platform/core/DeviceRoot.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}

TermctlResult RunTermctl(const std::vector<std::string>& arguments, bool with_root)
{
    std::vector<std::string> words { TERMCTL_PATH };
    if (with_root) {
        words.push_back("--root");
        words.push_back(ce::DeviceRoot::HostPath());
    }
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers refer to the strings' own buffers, so words must not change from here until
    // the child has been spawned.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // Files need no reader while the child runs, so waiting for it first cannot stall on a full
    // pipe.
    std::string out_path = ce::DeviceRoot::HostPath() + "/.termctl.out";
    std::string err_path = ce::DeviceRoot::HostPath() + "/.termctl.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Without a root given, the child must not find one in the environment;
    // the X display is passed on, the search path for the programs it
    // starts, and a unit's device profile.
    std::vector<std::string> variables;
    for (const char* name : { "DISPLAY", "PATH", "CE_PROFILE" }) {
        if (const char* value = std::getenv(name))
            variables.push_back(std::string(name) + "=" + value);
    }
    // Pointers are collected only once variables is complete, because its growth could move the
    // strings.
    std::vector<char*> no_environment;
    for (std::string& variable : variables)
        no_environment.push_back(variable.data());
    no_environment.push_back(nullptr);
    pid_t pid = 0;
    TermctlResult result;
    // The exit code stays -1 if the child cannot be spawned, and it is also -1 if a signal ended
    // it.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), no_environment.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = Slurp(out_path);
    result.err = Slurp(err_path);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    return result;
}

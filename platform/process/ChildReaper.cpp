/*
 * Collects ended child processes on one detached host thread. Watch adds a child to the shared
 * list under m_mutex and then writes to an eventfd, which brings the thread out of poll so that
 * its next round includes the new child. Each round builds a fresh poll list, waits, drains the
 * eventfd and lets CollectEnded take ended children off the list under the lock and finish them
 * after letting go of it.
 */
#include "platform/process/ChildReaper.h"

#include "platform/process/ProcessList.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ce {

namespace {

// How often children without a descriptor (an old kernel) are looked at.
constexpr int kPollMilliseconds = 50;

UniqueFd OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return {};
#endif
}

DWORD HostExitCode(const siginfo_t& info)
{
    if (info.si_code == CLD_EXITED)
        return static_cast<DWORD>(info.si_status);
    // A child killed by signal 9 gives 128 + 9 = 137.
    return 128 + static_cast<DWORD>(info.si_status);
}

}

ChildReaper& ChildReaper::Instance()
{
    // Never destroyed: its thread runs until the process ends.
    static ChildReaper& reaper = *new ChildReaper;
    return reaper;
}

ChildReaper::ChildReaper()
    : m_wake_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    std::thread([this] { Run(); }).detach();
}

void ChildReaper::Watch(std::shared_ptr<ProcessObject> process)
{
    UniqueFd pidfd = OpenPidFd(process->pid());
    {
        std::lock_guard lock(m_mutex);
        m_children.push_back(Child { std::move(process), std::move(pidfd) });
    }
    // The wake-up comes after the push, so the woken thread finds the child listed. One that ended
    // before this call is found as well, because CollectEnded asks about every entry in each
    // round.
    std::uint64_t one = 1;
    ssize_t written = ::write(m_wake_fd.get(), &one, sizeof one);
    (void)written;
}

std::size_t ChildReaper::WatchedCount()
{
    std::lock_guard lock(m_mutex);
    return m_children.size();
}

void ChildReaper::Run()
{
    bool poll_again = false;
    while (true) {
        // The pidfds stay open while poll runs without the lock: only CollectEnded erases
        // children, and it runs on this same thread.
        std::vector<pollfd> descriptors { pollfd { m_wake_fd.get(), POLLIN, 0 } };
        {
            std::lock_guard lock(m_mutex);
            for (const Child& child : m_children) {
                if (child.pidfd)
                    descriptors.push_back(pollfd { child.pidfd.get(), POLLIN, 0 });
            }
        }
        int ready = ::poll(descriptors.data(), descriptors.size(), poll_again ? kPollMilliseconds : -1);
        if (ready < 0 && errno != EINTR && errno != EAGAIN)
            return;
        std::uint64_t count = 0;
        // The first read resets the counter and the next one fails, as the eventfd does not block.
        // Left unread, it would make every later poll return at once.
        while (::read(m_wake_fd.get(), &count, sizeof count) > 0) {}
        poll_again = CollectEnded();
    }
}

bool ChildReaper::CollectEnded()
{
    std::vector<std::pair<Child, DWORD>> ended;
    bool without_descriptor = false;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_children.begin(); it != m_children.end();) {
            siginfo_t info {};
            // WNOWAIT leaves the child a zombie: its id stays its own until
            // the record is gone and the handle knows it ended.
            int result = ::waitid(P_PID, static_cast<id_t>(it->process->pid()), &info, WEXITED | WNOHANG | WNOWAIT);
            bool gone = result != 0 && errno == ECHILD;
            // With WNOHANG, waitid also returns 0 for a child still running; si_pid then stays 0
            // from the initialiser.
            if (gone || (result == 0 && info.si_pid == it->process->pid())) {
                // ECHILD means there is no status left to fetch, so the exit code becomes 0.
                ended.emplace_back(std::move(*it), gone ? 0 : HostExitCode(info));
                it = m_children.erase(it);
                continue;
            }
            without_descriptor |= !it->pidfd;
            ++it;
        }
    }
    // The order matters: Remove needs the zombie's entry in /proc, and Terminate relies on an
    // unmarked id still being the child's, so waitpid comes last.
    for (auto& [child, code] : ended) {
        ProcessList::Remove(child.process->pid());
        child.process->MarkEnded(code);
        ::waitpid(child.process->pid(), nullptr, 0);
    }
    return without_descriptor;
}

}

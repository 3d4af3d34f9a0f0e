/*
 * Picks a unique name in the state folder's "tmp", creates the file there and renames it onto its
 * destination. The folder's details are shared by the whole process and looked up again when the
 * device root's generation changes. Callers check active() first, then call Open, write, and call
 * MoveTo; the destructor removes whatever was not moved.
 */
#include "platform/files/StagingFile.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/HostIo.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ce {

namespace {

struct StagingFolder {
    std::mutex mutex;
    std::uint64_t generation { 0 };
    std::string path;
    dev_t device { 0 };
    bool usable { false };
};

// Staging files left by processes that ended in the middle of a copy.
void RemoveStaleFiles(const std::string& folder)
{
    ForEachHostEntry(folder, [&](const char* name) {
        int pid = 0;
        unsigned long long serial = 0;
        if (std::sscanf(name, "copy-%d-%llu", &pid, &serial) != 2)
            return;
        // Signal 0 only probes: ESRCH means no such process, while EPERM means a live one of
        // another user, whose file stays. "copy-812-3" goes once process 812 is gone.
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            ::unlink((folder + "/" + name).c_str());
    });
}

StagingFolder& Folder()
{
    static StagingFolder folder;
    std::lock_guard lock(folder.mutex);
    std::uint64_t generation = DeviceRoot::Generation();
    if (folder.generation != generation) {
        folder.generation = generation;
        folder.usable = false;
        folder.path = DeviceRoot::StatePath("tmp");
        struct stat info {};
        if (!folder.path.empty() && (::mkdir(folder.path.c_str(), 0755) == 0 || errno == EEXIST)
            && ::stat(folder.path.c_str(), &info) == 0) {
            folder.device = info.st_dev;
            folder.usable = true;
            RemoveStaleFiles(folder.path);
        }
    }
    return folder;
}

std::atomic<unsigned long long> g_serial { 0 };

}

StagingFile::StagingFile(dev_t destination_device)
{
    static const pid_t process = ::getpid();
    if (destination_device == kNoDevice)
        return;
    StagingFolder& folder = Folder();
    // A rename cannot cross host file systems, so the devices must match.
    if (!folder.usable || destination_device != folder.device)
        return;
    m_active = true;
    m_path = folder.path + "/copy-" + std::to_string(process) + "-" + std::to_string(++g_serial);
}

StagingFile::~StagingFile()
{
    Discard();
}

UniqueFd StagingFile::Open()
{
    // O_EXCL refuses a name already present rather than writing into that file.
    return UniqueFd(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
}

bool StagingFile::MoveTo(const std::string& destination, bool no_replace)
{
    if (::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, destination.c_str(), no_replace ? RENAME_NOREPLACE : 0) != 0)
        return false;
    // With the path empty, the destructor has nothing to unlink; after a failed rename it still
    // does.
    m_path.clear();
    return true;
}

void StagingFile::Discard()
{
    if (!m_path.empty()) {
        // Keeps the errno of an earlier failure readable after the clean-up.
        int saved = errno;
        ::unlink(m_path.c_str());
        errno = saved;
        m_path.clear();
    }
}

}

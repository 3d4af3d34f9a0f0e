/*
 * Reads a state file whole, and replaces one by filling a temporary file in the same folder and
 * renaming it over the target last. A failure before the rename therefore leaves the old content
 * in place. No state is shared between calls but the counter behind the temporary names.
 */
#include "platform/devices/HostStateFile.h"

#include "platform/core/FolderSyncs.h"
#include "platform/core/HostIo.h"
#include "platform/core/UniqueFd.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ce {

namespace {

// A name no other writer uses at the same time, in this process or another.
std::string TemporaryName(const std::string& host_path)
{
    static std::atomic<unsigned> counter { 0 };
    // The pid separates processes, the counter threads: "/d/a" in process 7 first gives
    // "/d/a.new-7-0".
    return host_path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

std::string FolderOf(const std::string& host_path)
{
    std::string::size_type slash = host_path.rfind('/');
    // "/d/a" gives "/d"; "/a" and a bare "a" both give "/".
    return slash == std::string::npos || slash == 0 ? std::string("/") : host_path.substr(0, slash);
}

}

bool HostStateFile::Read(const std::string& host_path, std::string& content, std::size_t max_bytes)
{
    content.clear();
    if (host_path.empty())
        return false;
    // Opening a FIFO without a writer would wait for one.
    UniqueFd fd(::open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // RegistryFile recognises a missing file by the errno open() leaves, so this path must
    // preserve it.
    if (!fd)
        return false;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)
        || static_cast<std::uintmax_t>(status.st_size) > max_bytes)
        return false;
    // The limit is passed again because the file can grow after fstat().
    return ReadAll(fd.get(), content, max_bytes);
}

bool HostStateFile::Replace(const std::string& host_path, std::string_view content, Durability durability)
{
    if (host_path.empty())
        return false;
    std::string temporary = TemporaryName(host_path);
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd)
        return false;
    bool synced = durability == Durability::Synced;
    bool ok = WriteAll(fd.get(), content) && (!synced || ::fsync(fd.get()) == 0);
    // Close() stands first so that it runs even after a failed write.
    ok = fd.Close() && ok;
    if (!ok || ::rename(temporary.c_str(), host_path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (synced)
        FolderSyncs::Later(FolderOf(host_path));
    return true;
}

}

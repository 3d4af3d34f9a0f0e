#include "platform/devices/HostStateFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ce {

namespace {

// A name no other writer uses at the same time, in this process or another.
std::string TemporaryName(const std::string& host_path)
{
    static std::atomic<unsigned> counter { 0 };
    return host_path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

bool WriteAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void SyncFolderOf(const std::string& host_path)
{
    std::string::size_type slash = host_path.rfind('/');
    std::string folder = slash == std::string::npos || slash == 0 ? std::string("/") : host_path.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}

bool HostStateFile::Read(const std::string& host_path, std::string& content)
{
    content.clear();
    if (host_path.empty())
        return false;
    int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    bool ok = true;
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ok;
}

bool HostStateFile::Replace(const std::string& host_path, std::string_view content, Durability durability)
{
    if (host_path.empty())
        return false;
    std::string temporary = TemporaryName(host_path);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool synced = durability == Durability::Synced;
    bool ok = WriteAll(fd, content) && (!synced || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), host_path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (synced)
        SyncFolderOf(host_path);
    return true;
}

}

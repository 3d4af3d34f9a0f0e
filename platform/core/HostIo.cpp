/*
 * Wraps the host's read, write, fsync and folder listing calls in loops and owners that deal with
 * short transfers, interruptions and clean-up. Errors are left in errno for the caller to read.
 */
#include "platform/core/HostIo.h"

#include "platform/core/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace ce {

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // After a short write the next call goes on with the remaining bytes.
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool WriteAll(int fd, std::string_view bytes)
{
    return WriteAll(fd, bytes.data(), bytes.size());
}

bool ReadAll(int fd, std::string& content, std::size_t max_bytes)
{
    content.clear();
    char buffer[4096];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Bytes read before the error stay in content, unlike in the size case below.
            return false;
        }
        if (got == 0)
            return true;
        // Content never exceeds max_bytes, so the subtraction cannot wrap. With a limit of 4096
        // and 4000 bytes held, 96 more still fit and 97 fail.
        if (static_cast<std::size_t>(got) > max_bytes - content.size()) {
            content.clear();
            errno = EFBIG;
            return false;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

void SyncFolder(const std::string& host_folder)
{
    // Best effort: a failed open or fsync is not reported.
    UniqueFd folder(::open(host_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        ::fsync(folder.get());
}

bool ForEachHostEntry(const std::string& host_folder, const std::function<void(const char* name)>& visit)
{
    // The owner closes the folder even if visit throws.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(host_folder.c_str()), ::closedir);
    if (!dir)
        return false;
    while (dirent* entry = ::readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            visit(entry->d_name);
    }
    return true;
}

}

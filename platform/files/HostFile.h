#pragma once

#include "platform/files/StreamObject.h"

#include <string>
#include <sys/stat.h>

namespace ce {

// An open host file behind a file handle.
class HostFile final : public StreamObject {
public:
    HostFile(int fd, bool can_read, bool can_write);
    ~HostFile() override;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    BOOL Read(void* buffer, DWORD size, DWORD* done) override;
    BOOL Write(const void* buffer, DWORD size, DWORD* done) override;

    DWORD Seek(LONG distance, LONG* distance_high, DWORD method);
    DWORD Size(DWORD* size_high);
    BOOL Truncate();
    BOOL Flush();
    BOOL Times(FILETIME* creation, FILETIME* access, FILETIME* write);
    BOOL SetTimes(const FILETIME* access, const FILETIME* write);

    int fd() const { return m_fd; }

private:
    int m_fd;
    bool m_can_read;
    bool m_can_write;
};

// Host file helpers shared by the file API and the stdio layer.
bool WriteFully(int fd, const void* buffer, std::size_t size);
FILETIME CreationTime(const std::string& host_path, const struct stat& info);
FILETIME CreationTime(int fd, const struct stat& info);
// Makes a folder's entries durable (after a rename or a create).
void SyncFolder(const std::string& host_folder);

}

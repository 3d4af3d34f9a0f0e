/*
 * Declares a stream object that owns an open host descriptor and overrides reading and writing,
 * while device control keeps the refusal inherited from StreamObject.
 */
#pragma once

#include "platform/core/UniqueFd.h"
#include "platform/files/StreamObject.h"

#include <string>
#include <sys/stat.h>

namespace ce {

// An open host file behind a file handle.
class HostFile final : public StreamObject {
public:
    HostFile(UniqueFd fd, bool can_read, bool can_write);

    BOOL Read(void* buffer, DWORD size, DWORD* done) override;
    BOOL Write(const void* buffer, DWORD size, DWORD* done) override;

    DWORD Seek(LONG distance, LONG* distance_high, DWORD method);
    DWORD Size(DWORD* size_high);
    BOOL Truncate();
    BOOL Flush();
    BOOL Times(FILETIME* creation, FILETIME* access, FILETIME* write);
    BOOL SetTimes(const FILETIME* access, const FILETIME* write);

    // The descriptor is only lent: this object closes it when destroyed, so callers must neither
    // close it nor use it after that.
    int fd() const { return m_fd.get(); }

private:
    UniqueFd m_fd;
    bool m_can_read;
    bool m_can_write;
};

// Creation times, shared by the file API and the search.
FILETIME CreationTime(const std::string& host_path, const struct stat& info);
FILETIME CreationTime(int fd, const struct stat& info);

}

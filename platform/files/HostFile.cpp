/*
 * Carries out Win32 file operations on one host descriptor that the object owns. Counted
 * operations check the access given at construction where they need it, then ask FileFaults, and
 * only then make the system call, whose errno becomes the last error. Seek, Size and Times only
 * query or move the position and are not counted. That position is kept by the descriptor itself,
 * so Read, Write, Seek and Truncate all work from the same one.
 */
#include "platform/files/HostFile.h"

#include "platform/core/FileTime.h"
#include "platform/core/HostIo.h"
#include "platform/files/FileApi.h"
#include "platform/files/FileFaults.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ce {

namespace {

FILETIME BirthOrModified(const struct statx& extended, bool have_extended, const struct stat& info)
{
    if (have_extended && (extended.stx_mask & STATX_BTIME))
        return FileTimeFromTimespec(timespec { extended.stx_btime.tv_sec, extended.stx_btime.tv_nsec });
    // Without a recorded birth time the oldest time known stands in.
    const timespec& modified = info.st_mtim;
    // A write time can be set to a moment later than the last status change, so either of the two
    // may be the older; equal seconds are decided by the nanoseconds.
    const timespec& changed = info.st_ctim;
    bool changed_first
        = changed.tv_sec < modified.tv_sec || (changed.tv_sec == modified.tv_sec && changed.tv_nsec < modified.tv_nsec);
    return FileTimeFromTimespec(changed_first ? changed : modified);
}

}

FILETIME CreationTime(const std::string& host_path, const struct stat& info)
{
    struct statx extended {};
    bool have = ::statx(AT_FDCWD, host_path.c_str(), 0, STATX_BTIME, &extended) == 0;
    return BirthOrModified(extended, have, info);
}

FILETIME CreationTime(int fd, const struct stat& info)
{
    struct statx extended {};
    // AT_EMPTY_PATH asks about the descriptor itself, so the answer still fits after the file was
    // renamed or deleted.
    bool have = ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &extended) == 0;
    return BirthOrModified(extended, have, info);
}

HostFile::HostFile(UniqueFd fd, bool can_read, bool can_write)
    : m_fd(std::move(fd))
    , m_can_read(can_read)
    , m_can_write(can_write)
{
}

BOOL HostFile::Read(void* buffer, DWORD size, DWORD* done)
{
    if (done)
        *done = 0;
    if (!m_can_read)
        return FailWith(ERROR_ACCESS_DENIED);
    // A read has no half-done form, so CutShort counts as a plain failure. Calls refused for lack
    // of access return earlier and are not counted.
    if (FileFaults::Next() != FileFaults::Outcome::Proceed)
        return FailWith(ERROR_READ_FAULT);
    char* bytes = static_cast<char*>(buffer);
    DWORD total = 0;
    // The host may return less than asked, so reading goes on until the request is met or the file
    // ends. With 100 bytes asked and 30 left, the second read gives 0 and the call succeeds with a
    // count of 30.
    while (total < size) {
        ssize_t got = ::read(m_fd.get(), bytes + total, size - total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Bytes read before the error are in the buffer and the position has moved past them,
            // so they are still reported.
            if (done)
                *done = total;
            return FailWithErrno(errno);
        }
        if (got == 0)
            break;
        total += static_cast<DWORD>(got);
    }
    if (done)
        *done = total;
    return TRUE;
}

BOOL HostFile::Write(const void* buffer, DWORD size, DWORD* done)
{
    if (done)
        *done = 0;
    if (!m_can_write)
        return FailWith(ERROR_ACCESS_DENIED);
    switch (FileFaults::Next()) {
    case FileFaults::Outcome::Proceed:
        break;
    case FileFaults::Outcome::Fail:
        return FailWith(ERROR_WRITE_FAULT);
    case FileFaults::Outcome::CutShort:
        // Half the data really reaches the file (2 bytes of 5), while the caller sees a failure
        // and a count of 0, as after a power cut.
        WriteAll(m_fd.get(), buffer, size / 2);
        return FailWith(ERROR_WRITE_FAULT);
    }
    if (!WriteAll(m_fd.get(), buffer, size))
        return FailWithErrno(errno);
    if (done)
        *done = size;
    return TRUE;
}

DWORD HostFile::Seek(LONG distance, LONG* distance_high, DWORD method)
{
    // The cast to DWORD keeps a low half with its top bit set from spreading ones over the high
    // half: high 1 and low 0x80000000 give 0x180000000. Without a high part the distance is a
    // signed 32-bit value, so negative moves still work.
    long long offset
        = distance_high ? (static_cast<long long>(*distance_high) << 32) | static_cast<DWORD>(distance) : distance;
    int whence
        = method == FILE_BEGIN ? SEEK_SET : (method == FILE_CURRENT ? SEEK_CUR : (method == FILE_END ? SEEK_END : -1));
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    off_t position = ::lseek(m_fd.get(), static_cast<off_t>(offset), whence);
    if (position < 0) {
        // The move method was checked above, so EINVAL is taken to mean a target before the start
        // of the file.
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : Win32ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distance_high)
        *distance_high = static_cast<LONG>(static_cast<unsigned long long>(position) >> 32);
    // A low half of 0xFFFFFFFF can be a valid position and equals the failure value, so the last
    // error is cleared to let callers tell them apart. Size does the same.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position & 0xFFFFFFFF);
}

DWORD HostFile::Size(DWORD* size_high)
{
    struct stat info {};
    if (::fstat(m_fd.get(), &info) != 0) {
        FailWithErrno(errno);
        return INVALID_FILE_SIZE;
    }
    unsigned long long size = static_cast<unsigned long long>(info.st_size);
    if (size_high)
        *size_high = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size & 0xFFFFFFFF);
}

BOOL HostFile::Truncate()
{
    if (!m_can_write)
        return FailWith(ERROR_ACCESS_DENIED);
    if (FileFaults::Next() != FileFaults::Outcome::Proceed)
        return FailWith(ERROR_WRITE_FAULT);
    // The current position becomes the file's end: at position 10 a file of 25 bytes is cut to 10,
    // and one of 4 bytes grows to 10 with zeros.
    off_t position = ::lseek(m_fd.get(), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(m_fd.get(), position) != 0)
        return FailWithErrno(errno);
    return TRUE;
}

BOOL HostFile::Flush()
{
    if (FileFaults::Next() != FileFaults::Outcome::Proceed)
        return FailWith(ERROR_WRITE_FAULT);
    // fsync returns only after the host has passed the file's data and metadata to the storage
    // device, or failed to.
    if (::fsync(m_fd.get()) != 0)
        return FailWithErrno(errno);
    return TRUE;
}

BOOL HostFile::Times(FILETIME* creation, FILETIME* access, FILETIME* write)
{
    struct stat info {};
    if (::fstat(m_fd.get(), &info) != 0)
        return FailWithErrno(errno);
    if (creation)
        *creation = CreationTime(m_fd.get(), info);
    if (access)
        *access = FileTimeFromTimespec(info.st_atim);
    if (write)
        *write = FileTimeFromTimespec(info.st_mtim);
    return TRUE;
}

BOOL HostFile::SetTimes(const FILETIME* access, const FILETIME* write)
{
    if (!m_can_write)
        return FailWith(ERROR_ACCESS_DENIED);
    if (FileFaults::Next() != FileFaults::Outcome::Proceed)
        return FailWith(ERROR_WRITE_FAULT);
    // UTIME_OMIT leaves a time as it is, so a null pointer means no change; with both null the
    // call succeeds and changes nothing, but is still counted.
    timespec times[2] { { 0, UTIME_OMIT }, { 0, UTIME_OMIT } };
    if (access)
        times[0] = TimespecFromFileTime(*access);
    if (write)
        times[1] = TimespecFromFileTime(*write);
    if (::futimens(m_fd.get(), times) != 0)
        return FailWithErrno(errno);
    return TRUE;
}

}

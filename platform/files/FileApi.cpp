/*
 * Carries out the Win32 file calls on host files. Calls that take a path first turn it into a
 * ResolvedPath, answer from its facts with a Win32 error where they can, and only then touch the
 * host. Operations that open or change an entry draw a FileFaults outcome between those checks and
 * the host call, so a simulated failure leaves the disk as it was, except for a copy that is cut
 * short. Whatever creates, renames or removes a name reports it to the shared DirectoryCache
 * afterwards, or later lookups would work from an outdated listing. Calls on an open handle find
 * its object in the HandleTable and pass the work to it.
 */
#include "platform/files/FileApi.h"

#include "platform/core/HostIo.h"
#include "platform/core/UniqueFd.h"
#include "platform/files/DirectoryCache.h"
#include "platform/files/FileFaults.h"
#include "platform/files/HostFile.h"
#include "platform/files/PathResolver.h"
#include "platform/files/StagingFile.h"
#include "platform/files/StreamDrivers.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

namespace {

using ce::FailWith;
using ce::FailWithErrno;
using ce::FileFaults;
using ce::ResolvedPath;

// Modes for new entries, which the host's umask may narrow further.
constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;

// Resolves a path or reports why not; `out` is valid only on true.
bool Resolve(LPCWSTR path, ResolvedPath& out)
{
    // Tested here because resolving takes a string; the callers can pass on whatever pointer they
    // were given.
    if (!path)
        return FailWith(ERROR_INVALID_PARAMETER);
    return ce::ResolvePath(path, out);
}

bool IsInStateFolder(const ResolvedPath& path)
{
    // Only the first component counts, so "\.device" itself and everything below it match, while
    // "\a\.device" does not. The root has no components, and front() on an empty vector is
    // undefined, hence the test before it.
    return !path.ce.IsRoot() && ce::EqualsIgnoreCase(path.ce.components().front(), u".device");
}

// Whether a new entry may be made at `path` (the folder exists and the
// name is not reserved).
bool CanCreateAt(const ResolvedPath& path)
{
    // The last error is set here, so callers just return their failure value. A missing folder is
    // reported before a reserved name.
    if (!path.parent_exists)
        return FailWith(ERROR_PATH_NOT_FOUND);
    if (path.is_root || IsInStateFolder(path))
        return FailWith(ERROR_ACCESS_DENIED);
    return true;
}

FileFaults::Outcome CountOperation()
{
    // Drawn once per operation and after its checks, so a call refused earlier uses up no outcome.
    // CopyFileW alone tells CutShort from Fail; the others treat anything but Proceed as a failed
    // write.
    return FileFaults::Next();
}

// Copies `size` bytes between descriptors at kernel speed where possible.
bool CopyBytes(int from, int to, unsigned long long size)
{
    // Both loops pass null offsets and so move the descriptors' own positions. That lets the
    // second loop go on exactly where the first stopped, with `left` as the shared count. A size
    // of 0 makes no call and succeeds.
    unsigned long long left = size;
    bool kernel_copy = true;
    while (left > 0 && kernel_copy) {
        ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, left, 0);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            // These errors mean that this pair of files cannot be copied this way, not that the
            // data is bad: for example, two file systems the kernel will not copy between. Any
            // other error ends the copy, with errno left for the caller.
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
                kernel_copy = false;
                break;
            }
            return false;
        }
        // The source ended before `size` bytes, as when it shrank after its stat. What there was
        // has been copied, and that counts as success.
        if (copied == 0)
            return true;
        left -= static_cast<unsigned long long>(copied);
    }
    while (left > 0) {
        // One sendfile call moves a little under 2 GiB at most, so a 3 GiB file takes at least two
        // rounds.
        ssize_t copied = ::sendfile(to, from, nullptr, left);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (copied == 0)
            break;
        left -= static_cast<unsigned long long>(copied);
    }
    return true;
}

// Whether a copy to `target` is staged. A copy that creates its file on the
// memory disk is written in place: the power loss that could cut it short
// empties the memory disk anyway, and the boot copy that fills it creates
// nothing but new files. A copy that replaces a file there is staged like
// any other, so that a program still reading the old file never sees it
// cut short.
bool StagesCopyTo(const ResolvedPath& target)
{
    return !(target.on_memory_disk && !target.exists);
}

DWORD AttributesOf(const struct stat& info)
{
    // A folder reports the directory attribute alone, whatever its mode bits. A file always has
    // the archive attribute: 0x20 when writable, 0x21 when read-only.
    if (S_ISDIR(info.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    if (ce::IsReadOnly(info))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

}

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
    DWORD flagsAndAttributes, HANDLE)
{
    // Device names are taken before path resolution and never reach the disposition checks or the
    // fault count below.
    if (fileName && ce::StreamDrivers::IsDeviceName(fileName)) {
        DWORD error = ERROR_SUCCESS;
        auto device = ce::StreamDrivers::Open(fileName, desiredAccess, error);
        if (!device) {
            // A driver that fails without giving a reason must not leave ERROR_SUCCESS beside an
            // invalid handle.
            SetLastError(error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error);
            return INVALID_HANDLE_VALUE;
        }
        SetLastError(ERROR_SUCCESS);
        return ce::HandleTable::Instance().Add(std::move(device));
    }

    ResolvedPath path;
    if (!Resolve(fileName, path))
        return INVALID_HANDLE_VALUE;
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // GENERIC_ALL counts as both read and write, and GENERIC_EXECUTE as read. With neither wanted,
    // the host file is still opened, read-only.
    bool want_write = (desiredAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    bool want_read = (desiredAccess & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE)) != 0;
    bool truncates = creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING;
    if (creationDisposition == TRUNCATE_EXISTING && !want_write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    if (path.exists) {
        if (path.IsDirectory() || path.is_root) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (creationDisposition == CREATE_NEW) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        // Truncating changes the file even when no write access was asked for, so CREATE_ALWAYS is
        // refused on a read-only file too.
        if ((want_write || truncates) && ce::IsReadOnly(path.info)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
    } else {
        if (creationDisposition == OPEN_EXISTING || creationDisposition == TRUNCATE_EXISTING) {
            SetLastError(path.MissingError());
            return INVALID_HANDLE_VALUE;
        }
        if (!CanCreateAt(path))
            return INVALID_HANDLE_VALUE;
    }

    if (CountOperation() != FileFaults::Outcome::Proceed) {
        SetLastError(ERROR_WRITE_FAULT);
        return INVALID_HANDLE_VALUE;
    }

    int flags = O_CLOEXEC;
    flags |= want_write ? (want_read ? O_RDWR : O_WRONLY) : O_RDONLY;
    // O_EXCL makes the host refuse a file that appeared after the path was resolved, rather than
    // open one whose attributes were never checked.
    if (!path.exists)
        flags |= O_CREAT | O_EXCL;
    if (truncates && path.exists)
        flags |= O_TRUNC;
    if (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH)
        flags |= O_DSYNC;
    // The mode matters only when the file is created. With 0444 this handle can still write, since
    // the bits are tested at an open of an existing file; later opens for writing are the ones
    // refused.
    mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : kFileMode;
    ce::UniqueFd fd(::open(path.host.c_str(), flags, mode));
    if (!fd) {
        int error = errno;
        SetLastError(error == EEXIST ? ERROR_FILE_EXISTS : ce::Win32ErrorFromErrno(error));
        return INVALID_HANDLE_VALUE;
    }
    if (!path.exists)
        ce::DirectoryCache::Instance().Added(path.parent_host, path.leaf);

    HANDLE handle
        = ce::HandleTable::Instance().Add(std::make_shared<ce::HostFile>(std::move(fd), want_read, want_write));
    // Success with a twist: the handle is valid, and ERROR_ALREADY_EXISTS tells the caller that
    // OPEN_ALWAYS or CREATE_ALWAYS found a file instead of making one.
    bool reported_existing
        = path.exists && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    SetLastError(reported_existing ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPVOID)
{
    // Asks for the general StreamObject, not HostFile, so the call is not tied to files on disk.
    // The calls that need a position, a size or times ask for HostFile.
    auto stream = ce::HandleTable::Instance().Get<ce::StreamObject>(file);
    if (!stream)
        return FailWith(ERROR_INVALID_HANDLE);
    // A null buffer is accepted for a request of zero bytes, which still reaches the stream.
    if (!buffer && bytesToRead > 0)
        return FailWith(ERROR_INVALID_PARAMETER);
    return stream->Read(buffer, bytesToRead, bytesRead);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPVOID)
{
    auto stream = ce::HandleTable::Instance().Get<ce::StreamObject>(file);
    if (!stream)
        return FailWith(ERROR_INVALID_HANDLE);
    if (!buffer && bytesToWrite > 0)
        return FailWith(ERROR_INVALID_PARAMETER);
    return stream->Write(buffer, bytesToWrite, bytesWritten);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod)
{
    auto host = ce::HandleTable::Instance().Get<ce::HostFile>(file);
    if (!host) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    return host->Seek(distance, distanceHigh, moveMethod);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    auto host = ce::HandleTable::Instance().Get<ce::HostFile>(file);
    if (!host) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    return host->Size(sizeHigh);
}

BOOL SetEndOfFile(HANDLE file)
{
    auto host = ce::HandleTable::Instance().Get<ce::HostFile>(file);
    return host ? host->Truncate() : FailWith(ERROR_INVALID_HANDLE);
}

BOOL FlushFileBuffers(HANDLE file)
{
    auto host = ce::HandleTable::Instance().Get<ce::HostFile>(file);
    return host ? host->Flush() : FailWith(ERROR_INVALID_HANDLE);
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    auto host = ce::HandleTable::Instance().Get<ce::HostFile>(file);
    return host ? host->Times(creation, lastAccess, lastWrite) : FailWith(ERROR_INVALID_HANDLE);
}

BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    // The creation time is ignored, as Linux offers no call to set it.
    auto host = ce::HandleTable::Instance().Get<ce::HostFile>(file);
    return host ? host->SetTimes(lastAccess, lastWrite) : FailWith(ERROR_INVALID_HANDLE);
}

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize,
    LPDWORD bytesReturned, LPVOID)
{
    auto stream = ce::HandleTable::Instance().Get<ce::StreamObject>(device);
    if (!stream)
        return FailWith(ERROR_INVALID_HANDLE);
    // The stream always gets a valid place for its count, even when the caller passed null. The
    // count is handed back on failure too, and is 0 if the stream never set it.
    DWORD returned = 0;
    BOOL ok = stream->IoControl(ioControlCode, inBuffer, inSize, outBuffer, outSize, &returned);
    if (bytesReturned)
        *bytesReturned = returned;
    return ok;
}

DWORD GetFileAttributesW(LPCWSTR fileName)
{
    ResolvedPath path;
    if (!Resolve(fileName, path))
        return INVALID_FILE_ATTRIBUTES;
    if (!path.exists) {
        SetLastError(path.MissingError());
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(path.info);
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes)
{
    ResolvedPath path;
    if (!Resolve(fileName, path))
        return FALSE;
    if (!path.exists)
        return FailWith(path.MissingError());
    if (path.is_root)
        return FailWith(ERROR_ACCESS_DENIED);
    if (CountOperation() != FileFaults::Outcome::Proceed)
        return FailWith(ERROR_WRITE_FAULT);
    // Folders accept any attributes and keep none of them: clearing write bits on a host folder
    // would stop files from being created in it.
    if (path.IsDirectory())
        return TRUE;
    mode_t mode = path.info.st_mode & 07777;
    // Read-only clears all three write bits, and clearing the attribute gives back the owner's
    // alone: 0664 becomes 0444, then 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    if (::chmod(path.host.c_str(), mode) != 0)
        return FailWithErrno(errno);
    return TRUE;
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists)
{
    ResolvedPath source;
    ResolvedPath target;
    if (!Resolve(existingFileName, source) || !Resolve(newFileName, target))
        return FALSE;
    if (!source.exists)
        return FailWith(source.MissingError());
    if (source.IsDirectory())
        return FailWith(ERROR_ACCESS_DENIED);
    if (target.exists) {
        if (failIfExists)
            return FailWith(ERROR_FILE_EXISTS);
        if (target.IsDirectory() || ce::IsReadOnly(target.info))
            return FailWith(ERROR_ACCESS_DENIED);
        // Compared by device and inode, not by path, so one file reached through two spellings or
        // two paths is still recognised.
        if (target.info.st_dev == source.info.st_dev && target.info.st_ino == source.info.st_ino)
            return FailWith(ERROR_SHARING_VIOLATION);
    } else if (!CanCreateAt(target)) {
        return FALSE;
    }

    // Fail stops here, before anything is opened. CutShort goes on, because it needs both files
    // open to leave half of the data behind.
    FileFaults::Outcome outcome = CountOperation();
    if (outcome == FileFaults::Outcome::Fail)
        return FailWith(ERROR_WRITE_FAULT);

    ce::UniqueFd from(::open(source.host.c_str(), O_RDONLY | O_CLOEXEC));
    if (!from)
        return FailWithErrno(errno);
    const struct stat& info = source.info;

    // The data goes to a staging file first and takes the destination's
    // name only when complete, so that an interrupted copy never leaves a
    // half-written file under the destination's name.
    ce::StagingFile staged(StagesCopyTo(target) ? target.parent_device : ce::StagingFile::kNoDevice);
    // Without an active staging file the target is written directly. O_EXCL then refuses a file
    // that appeared since the path was resolved, and O_TRUNC empties one already known.
    ce::UniqueFd to = staged.active()
        ? staged.Open()
        : ce::UniqueFd(::open(
            target.host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (target.exists ? O_TRUNC : O_EXCL), kFileMode));
    if (!to) {
        int error = errno;
        return error == EEXIST ? FailWith(ERROR_FILE_EXISTS) : FailWithErrno(error);
    }

    // The size is the one seen at resolving; bytes appended to the source since then are not
    // copied.
    unsigned long long size = static_cast<unsigned long long>(info.st_size);
    if (outcome == FileFaults::Outcome::CutShort) {
        // The power went while the copy was under way: part of the data
        // was written, and never reached the destination's name.
        CopyBytes(from.get(), to.get(), size / 2);
        if (!staged.active())
            ce::DirectoryCache::Instance().Added(target.parent_host, target.leaf);
        return FailWith(ERROR_WRITE_FAULT);
    }

    bool copied = CopyBytes(from.get(), to.get(), size);
    // Saved at once, because the calls below may overwrite errno. It means something only when
    // `copied` is false.
    int error = errno;
    if (copied) {
        // The copy keeps the last-write time and the attributes, and the
        // host's mode bits with them: a program copied from the SD card
        // still runs on the host.
        timespec times[2] { info.st_atim, info.st_mtim };
        ::futimens(to.get(), times);
        ::fchmod(to.get(), info.st_mode & 0777);
    }
    // The close can bring up a write error the host had held back, so it decides success as well.
    // After a failed copy the earlier error is kept. The move to the final name comes only after
    // this.
    if (!to.Close() && copied) {
        copied = false;
        error = errno;
    }
    if (copied && staged.active() && !staged.MoveTo(target.host, failIfExists != FALSE)) {
        copied = false;
        error = errno;
    }
    // A target that the open refused has already returned above, so this unlink cannot hit a file
    // that O_EXCL turned down. The cache is told nothing, as no new name remains.
    if (!copied) {
        // A failed copy leaves no partial file behind.
        if (staged.active())
            staged.Discard();
        else
            ::unlink(target.host.c_str());
        return error == EEXIST ? FailWith(ERROR_FILE_EXISTS) : FailWithErrno(error);
    }
    // A replaced file keeps its name, which the listing already holds.
    if (!target.exists)
        ce::DirectoryCache::Instance().Added(target.parent_host, target.leaf);
    return TRUE;
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName)
{
    return MoveFileExW(existingFileName, newFileName, 0);
}

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags)
{
    ResolvedPath source;
    ResolvedPath target;
    if (!Resolve(existingFileName, source) || !Resolve(newFileName, target))
        return FALSE;
    if (!source.exists)
        return FailWith(source.MissingError());
    if (source.is_root || IsInStateFolder(source))
        return FailWith(ERROR_ACCESS_DENIED);

    // True when both paths lead to one object, as for "\a.txt" moved to "\A.TXT": the lookup
    // ignores case, so the target seems to exist already.
    bool same_object
        = target.exists && target.info.st_dev == source.info.st_dev && target.info.st_ino == source.info.st_ino;
    bool replace = false;
    if (target.exists && !same_object) {
        // MoveFile never replaces: the safe copy depends on it.
        if (!(flags & MOVEFILE_REPLACE_EXISTING))
            return FailWith(ERROR_ALREADY_EXISTS);
        // Only a file can replace a file. A folder can be moved to a free name or respelled, never
        // put over something else.
        if (target.IsDirectory() || source.IsDirectory() || ce::IsReadOnly(target.info))
            return FailWith(ERROR_ACCESS_DENIED);
        replace = true;
    } else if (!target.exists && !CanCreateAt(target)) {
        return FALSE;
    }

    if (CountOperation() != FileFaults::Outcome::Proceed)
        return FailWith(ERROR_WRITE_FAULT);

    // A rename that only changes the case of the name keeps the object and
    // takes the new spelling.
    std::string destination = same_object ? target.parent_host + "/" + ce::Utf8FromWide(target.ce.leaf()) : target.host;
    // RENAME_NOREPLACE has the host itself refuse a target that appeared after the checks above.
    // It is left out for the same object, where a rename to the identical spelling would otherwise
    // fail with EEXIST.
    unsigned rename_flags = replace || same_object ? 0 : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, source.host.c_str(), AT_FDCWD, destination.c_str(), rename_flags) != 0) {
        int error = errno;
        if (error == EEXIST)
            return FailWith(ERROR_ALREADY_EXISTS);
        // There is no fallback to copy and delete; the caller has to do that itself.
        if (error == EXDEV)
            return FailWith(ERROR_NOT_SAME_DEVICE);
        return FailWithErrno(error);
    }
    ce::DirectoryCache& cache = ce::DirectoryCache::Instance();
    cache.Removed(source.parent_host, source.leaf);
    std::string new_leaf = destination.substr(destination.rfind('/') + 1);
    // A rename to the identical spelling leaves the file in place, though its name was just taken
    // out of the listing. Dropping all listings makes the next lookup read the folder afresh.
    if (same_object)
        cache.Clear();
    else if (!target.exists)
        cache.Added(target.parent_host, new_leaf);
    // A move between folders changes both of them, so both are synced, the one that gained the
    // name first.
    if (flags & MOVEFILE_WRITE_THROUGH) {
        ce::SyncFolder(target.parent_host);
        if (source.parent_host != target.parent_host)
            ce::SyncFolder(source.parent_host);
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName)
{
    ResolvedPath path;
    if (!Resolve(fileName, path))
        return FALSE;
    if (!path.exists)
        return FailWith(path.MissingError());
    // The read-only test has to be made here: the host's unlink goes by the permissions of the
    // folder, not those of the file.
    if (path.IsDirectory() || path.is_root || ce::IsReadOnly(path.info))
        return FailWith(ERROR_ACCESS_DENIED);
    if (CountOperation() != FileFaults::Outcome::Proceed)
        return FailWith(ERROR_WRITE_FAULT);
    if (::unlink(path.host.c_str()) != 0)
        return FailWithErrno(errno);
    ce::DirectoryCache::Instance().Removed(path.parent_host, path.leaf);
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES)
{
    ResolvedPath path;
    if (!Resolve(pathName, path))
        return FALSE;
    // Comes before CanCreateAt, so an existing folder or the root gives ERROR_ALREADY_EXISTS
    // rather than access denied.
    if (path.exists)
        return FailWith(ERROR_ALREADY_EXISTS);
    if (!CanCreateAt(path))
        return FALSE;
    if (CountOperation() != FileFaults::Outcome::Proceed)
        return FailWith(ERROR_WRITE_FAULT);
    if (::mkdir(path.host.c_str(), kFolderMode) != 0)
        return FailWithErrno(errno);
    ce::DirectoryCache::Instance().Added(path.parent_host, path.leaf);
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName)
{
    ResolvedPath path;
    if (!Resolve(pathName, path))
        return FALSE;
    if (!path.exists)
        return FailWith(path.MissingError());
    if (path.is_root)
        return FailWith(ERROR_ACCESS_DENIED);
    if (!path.IsDirectory())
        return FailWith(ERROR_DIRECTORY);
    if (CountOperation() != FileFaults::Outcome::Proceed)
        return FailWith(ERROR_WRITE_FAULT);
    // The host removes only an empty folder; for one with entries its error is passed on and
    // nothing is deleted.
    if (::rmdir(path.host.c_str()) != 0)
        return FailWithErrno(errno);
    ce::DirectoryCache::Instance().Removed(path.parent_host, path.leaf);
    return TRUE;
}

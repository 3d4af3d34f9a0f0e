/*
 * Holds the last error of each thread and translates errno values into Win32 codes. The two
 * failure helpers store a code and return FALSE, so a function can report and leave in one
 * statement.
 */
#include "platform/core/LastError.h"

#include <cerrno>

namespace {

// One per thread, so a failure elsewhere cannot overwrite the code a caller is about to read.
thread_local DWORD t_last_error = ERROR_SUCCESS;

}

DWORD GetLastError()
{
    return t_last_error;
}

void SetLastError(DWORD error)
{
    t_last_error = error;
}

namespace ce {

DWORD Win32ErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    // A busy file or a running executable counts as being in use by someone else.
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EIO:
        return ERROR_GEN_FAILURE;
    // An errno not listed above becomes the general failure.
    default:
        return ERROR_GEN_FAILURE;
    }
}

BOOL FailWithErrno(int error)
{
    SetLastError(Win32ErrorFromErrno(error));
    return FALSE;
}

BOOL FailWith(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

}

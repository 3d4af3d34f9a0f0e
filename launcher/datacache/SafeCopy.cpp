#include "datacache/SafeCopy.h"

#include "datacache/LogBatch.h"

namespace launcher::datacache {

namespace {

// The destination's ".old" or ".new" name, or nothing when it would not fit
// the temporary-name buffer.
bool TemporaryName(LPCWSTR destination, const char16_t* suffix, ce::WString& out)
{
    ce::WStringView path(destination);
    if (path.size() > kSafeCopyDestinationLimit) {
        LogLine(u"\r\nError on 'SafeCopyFile'. The path is too long [%s]", path);
        return false;
    }
    out = ce::WString(path) + suffix;
    return true;
}

}

bool FileExists(LPCWSTR path)
{
    // The attributes of a folder can be read too, so a folder also counts as existing. Null gives
    // false, which DeleteIfPresent and CopyIfPresent rely on.
    return path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

void ClearReadOnly(LPCWSTR path)
{
    DWORD attributes = GetFileAttributesW(path);
    // Only the read-only bit is taken away; the other attributes are written back. A missing file
    // is left alone, so callers need no check of their own.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
}

bool SafeCopyFile(LPCWSTR source, LPCWSTR destination)
{
    if (!source || !destination)
        return false;
    return FileExists(destination) ? SafeCopyFile_Updated(source, destination)
                                   : SafeCopyFile_CopyNew(source, destination);
}

bool SafeCopyFile_Updated(LPCWSTR source, LPCWSTR destination)
{
    if (!source || !destination)
        return false;
    if (!FileExists(destination))
        return SafeCopyFile_CopyNew(source, destination);
    ce::WString old_name;
    if (!TemporaryName(destination, u".old", old_name))
        return false;

    if (!MoveFileW(destination, old_name.c_str())) {
        LogLine(u"\r\nError on 'MoveFile in SafeCopyFile_Updated'. LastErrorCode[%d]", GetLastError());
        return false;
    }
    if (!CopyFileW(source, destination, FALSE)) {
        if (MoveFileW(old_name.c_str(), destination))
            LogLine(u"\r\nRecover old file on 'MoveFile in SafeCopyFile_Updated for Restore.'");
        else
            LogLine(u"\r\nError on 'MoveFile in SafeCopyFile_Updated for Restore.'. LastErrorCode[%d]", GetLastError());
        return false;
    }
    // The file moved aside keeps its attributes; a read-only one would
    // stay behind and block every later replacement.
    ClearReadOnly(old_name.c_str());
    if (!DeleteFileW(old_name.c_str())) {
        LogLine(u"\r\nError on 'DeleteFile' in 'SafeCopyFile_Updated'. LastErrorCode[%d]", GetLastError());
        return false;
    }
    return true;
}

bool SafeCopyFile_CopyNew(LPCWSTR source, LPCWSTR destination)
{
    if (!source || !destination)
        return false;
    if (FileExists(destination))
        return SafeCopyFile_Updated(source, destination);
    ce::WString new_name;
    if (!TemporaryName(destination, u".new", new_name))
        return false;

    // A copy left by an earlier attempt is overwritten, even a read-only one.
    ClearReadOnly(new_name.c_str());
    if (!CopyFileW(source, new_name.c_str(), FALSE)) {
        LogLine(u"\r\nError on 'CopyFile' in 'SafeCopyFile_CopyNew'. LastErrorCode[%d]", GetLastError());
        return false;
    }
    if (FileExists(new_name.c_str())) {
        if (MoveFileW(new_name.c_str(), destination))
            return true;
        LogLine(u"\r\nError on 'MoveFile in SafeCopyFile_CopyNew'. LastErrorCode[%d]", GetLastError());
        return false;
    }
    if (DeleteFileW(new_name.c_str()))
        return true;
    LogLine(u"\r\nError on 'DeleteFile' in 'SafeCopyFile_CopyNew'. LastErrorCode[%d]", GetLastError());
    return false;
}

bool DeleteIfPresent(LPCWSTR path)
{
    // A missing file and a failed deletion both give false.
    return FileExists(path) && DeleteFileW(path);
}

bool CopyIfPresent(LPCWSTR source, LPCWSTR destination, bool failIfExists)
{
    // With failIfExists set, an existing destination is kept and the call gives false; otherwise
    // it is overwritten in place.
    return FileExists(source) && destination && CopyFileW(source, destination, failIfExists ? TRUE : FALSE);
}

}

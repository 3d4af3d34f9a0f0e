/*
 * Declares the Win32 time calls and the helpers in ce that join, split and convert FILETIME
 * values.
 */
#pragma once

#include "platform/core/Win32Types.h"

#include <ctime>

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
void GetSystemTime(SYSTEMTIME* systemTime);
void GetLocalTime(SYSTEMTIME* systemTime);

namespace ce {

// FILETIME counts 100-nanosecond intervals since 1601-01-01 (UTC).
FILETIME FileTimeFromTimespec(const timespec& time);
// Exact to the tick; the opposite direction drops nanoseconds below a full hundred.
timespec TimespecFromFileTime(const FILETIME& time);
ULONGLONG FileTimeValue(const FILETIME& time);
FILETIME FileTimeFromValue(ULONGLONG value);

}

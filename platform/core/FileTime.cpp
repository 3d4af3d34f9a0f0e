/*
 * Converts between FILETIME tick counts, calendar fields and the host's timespec. The Win32
 * functions check their input and go through a count of days since 1601-01-01, which two helpers
 * turn into a date and back. The current time is read from the host clock, turned into a FILETIME
 * and then split by the same code as any other value.
 */
#include "platform/core/FileTime.h"

#include "platform/core/LastError.h"

#include <chrono>

namespace {

constexpr ULONGLONG kTicksPerSecond = 10'000'000;
// Seconds between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kEpochDifference = 11'644'473'600;
// FILETIME values above this do not fit a SYSTEMTIME (year 30827).
constexpr ULONGLONG kLargestFileTime = 0x7FFFFFFFFFFFFFFFull;

// Days since 1601-01-01 of a civil date (proleptic Gregorian calendar).
long long DaysFromCivil(long long year, unsigned month, unsigned day)
{
    // The year is counted from March, so that a leap day falls at its very end; January and
    // February belong to the year before.
    year -= month <= 2;
    long long era = (year >= 0 ? year : year - 399) / 400;
    unsigned yoe = static_cast<unsigned>(year - era * 400);
    // March is month 0 and February month 11. For 29 February this gives (153 * 11 + 2) / 5 + 28 =
    // 365, the last day of a leap year.
    unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 is the distance from 0000-03-01 to
    // 1970-01-01.
    long long days_since_1970 = era * 146097 + static_cast<long long>(doe) - 719468;
    // 134774 days lie between 1601-01-01 and 1970-01-01, the same span as kEpochDifference in
    // seconds.
    return days_since_1970 + 134774;
}

// The inverse of DaysFromCivil: it finds the 400-year era, the year within it, the day of that
// March-based year and last the month.
void CivilFromDays(long long days_since_1601, long long& year, unsigned& month, unsigned& day)
{
    long long z = days_since_1601 - 134774 + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing. Day 1460 is the leap day ending year
    // 3: (1460 - 1) / 365 = 3, where a plain 1460 / 365 would already give 4.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    year = static_cast<long long>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February go back to the following civil year.
    year += month <= 2;
}

bool IsLeap(unsigned year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(unsigned year, unsigned month)
{
    static const unsigned days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime)
{
    if (!fileTime || !systemTime)
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    ULONGLONG value = ce::FileTimeValue(*fileTime);
    if (value > kLargestFileTime)
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    // A millisecond is 10,000 ticks; what is left below that is dropped, so converting there and
    // back can lose up to 9,999 ticks.
    ULONGLONG total_ms = value / 10'000;
    ULONGLONG days = total_ms / 86'400'000;
    ULONGLONG ms_of_day = total_ms % 86'400'000;
    long long year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(static_cast<long long>(days), year, month, day);
    systemTime->wYear = static_cast<WORD>(year);
    systemTime->wMonth = static_cast<WORD>(month);
    systemTime->wDay = static_cast<WORD>(day);
    // 1601-01-01 was a Monday.
    systemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);
    systemTime->wHour = static_cast<WORD>(ms_of_day / 3'600'000);
    systemTime->wMinute = static_cast<WORD>(ms_of_day / 60'000 % 60);
    systemTime->wSecond = static_cast<WORD>(ms_of_day / 1000 % 60);
    systemTime->wMilliseconds = static_cast<WORD>(ms_of_day % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime)
{
    if (!systemTime || !fileTime)
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    const SYSTEMTIME& t = *systemTime;
    // The month must be checked before the day, since DaysInMonth uses it as an array index. The
    // weekday is not looked at. Starting at 1601 also keeps the day count below from being
    // negative.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1
        || t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59
        || t.wMilliseconds > 999)
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    ULONGLONG days = static_cast<ULONGLONG>(DaysFromCivil(t.wYear, t.wMonth, t.wDay));
    // 1601-01-02 01:00 gives days = 1, so (24 + 1) * 60 * 60,000 = 90,000,000 ms.
    ULONGLONG ms = ((days * 24 + t.wHour) * 60 + t.wMinute) * 60'000ull + t.wSecond * 1000ull + t.wMilliseconds;
    *fileTime = ce::FileTimeFromValue(ms * 10'000);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    ULONGLONG left = ce::FileTimeValue(*a);
    ULONGLONG right = ce::FileTimeValue(*b);
    return left < right ? -1 : (left > right ? 1 : 0);
}

void GetSystemTime(SYSTEMTIME* systemTime)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    FILETIME file_time = ce::FileTimeFromTimespec(now);
    FileTimeToSystemTime(&file_time, systemTime);
}

void GetLocalTime(SYSTEMTIME* systemTime)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    // Moving the clock by the zone's offset makes the UTC split yield local fields: with 32,400
    // seconds, 00:00 UTC reads as 09:00. The shifted value is no longer a true point in time.
    now.tv_sec += local.tm_gmtoff;
    FILETIME file_time = ce::FileTimeFromTimespec(now);
    FileTimeToSystemTime(&file_time, systemTime);
}

namespace ce {

ULONGLONG FileTimeValue(const FILETIME& time)
{
    // Widened before the shift, as a 32-bit value cannot be shifted by 32.
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FileTimeFromValue(ULONGLONG value)
{
    return FILETIME { static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32) };
}

FILETIME FileTimeFromTimespec(const timespec& time)
{
    long long seconds = static_cast<long long>(time.tv_sec) + static_cast<long long>(kEpochDifference);
    // A time before 1601 has no FILETIME value and becomes zero.
    if (seconds < 0)
        return FILETIME { 0, 0 };
    ULONGLONG value = static_cast<ULONGLONG>(seconds) * kTicksPerSecond + static_cast<ULONGLONG>(time.tv_nsec) / 100;
    return FileTimeFromValue(value);
}

timespec TimespecFromFileTime(const FILETIME& time)
{
    ULONGLONG value = FileTimeValue(time);
    timespec out {};
    // Subtracted as signed numbers, because a time before 1970 has negative seconds; the
    // nanoseconds still count forward from that second.
    out.tv_sec = static_cast<time_t>(
        static_cast<long long>(value / kTicksPerSecond) - static_cast<long long>(kEpochDifference));
    out.tv_nsec = static_cast<long>(value % kTicksPerSecond) * 100;
    return out;
}

}

/*
 * Converts between FILETIME counts, calendar SYSTEMTIME fields and the host's timespec, checking
 * both directions and the refusal of impossible dates.
 */
#include "platform/core/FileTime.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(FileTime, UnixEpochIsAThursdayIn1970)
{
    // FILETIME counts 100 ns units from 1601-01-01, so this is 11,644,473,600 seconds times ten
    // million.
    FILETIME epoch = ce::FileTimeFromValue(116444736000000000ull);
    SYSTEMTIME time {};
    ASSERT_TRUE(FileTimeToSystemTime(&epoch, &time));
    EXPECT_EQ(time.wYear, 1970);
    EXPECT_EQ(time.wMonth, 1);
    EXPECT_EQ(time.wDay, 1);
    EXPECT_EQ(time.wDayOfWeek, 4);
    EXPECT_EQ(time.wHour, 0);
}

TEST(FileTime, SystemTimeRoundTripsWithMilliseconds)
{
    // The third field, the day of the week, goes in as 0, and the way back has to work it out from
    // the date.
    SYSTEMTIME original { 2024, 2, 0, 29, 23, 59, 58, 999 };
    FILETIME file_time {};
    ASSERT_TRUE(SystemTimeToFileTime(&original, &file_time));
    SYSTEMTIME back {};
    ASSERT_TRUE(FileTimeToSystemTime(&file_time, &back));
    original.wDayOfWeek = 4; // 2024-02-29 was a Thursday
    EXPECT_EQ(std::memcmp(&original, &back, sizeof(back)), 0);
}

TEST(FileTime, ImpossibleDatesAreRefused)
{
    const SYSTEMTIME bad[] = {
        { 2023, 2, 0, 29, 0, 0, 0, 0 },
        { 2024, 13, 0, 1, 0, 0, 0, 0 },
        { 1600, 1, 0, 1, 0, 0, 0, 0 },
        { 2024, 1, 0, 1, 24, 0, 0, 0 },
    };
    for (const SYSTEMTIME& time : bad) {
        FILETIME out {};
        EXPECT_FALSE(SystemTimeToFileTime(&time, &out)) << time.wYear << "-" << time.wMonth << "-" << time.wDay;
    }
}

TEST(FileTime, HostTimesConvertBothWays)
{
    // The nanoseconds end in 00 because a FILETIME holds nothing finer than 100 ns.
    timespec host { 1'700'000'000, 123'456'700 };
    timespec back = ce::TimespecFromFileTime(ce::FileTimeFromTimespec(host));
    EXPECT_EQ(back.tv_sec, host.tv_sec);
    EXPECT_EQ(back.tv_nsec, host.tv_nsec);
}

}

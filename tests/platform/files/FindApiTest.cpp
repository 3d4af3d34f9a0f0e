/*
 * Checks what a search over device paths returns: names in their own spelling, attributes, sizes
 * and times, and the code for a search that finds nothing. List runs a whole search and sorts the
 * entries by name, so that tests can compare against a fixed list whatever order the folder
 * delivers. The tests about error codes and times call FindFirstFileW themselves, because List
 * returns an empty vector when a search can't start.
 */
#include "platform/files/FileApi.h"
#include "support/TempDevice.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

using testing_support::TempDevice;

struct Entry {
    ce::WString name;
    DWORD attributes;
    DWORD size;
    bool operator==(const Entry&) const = default;
    // Sorts by name alone, with capitals before small letters: Map comes before a.dat in the
    // expected lists.
    bool operator<(const Entry& other) const { return name < other.name; }
};

std::vector<Entry> List(LPCWSTR pattern)
{
    std::vector<Entry> entries;
    WIN32_FIND_DATAW data {};
    HANDLE search = FindFirstFileW(pattern, &data);
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    // FindFirstFileW has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do
        entries.push_back({ data.cFileName, data.dwFileAttributes, data.nFileSizeLow });
    while (FindNextFileW(search, &data));
    // Tells a finished search from one that broke off; it has to be read before FindClose can
    // change it.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    std::sort(entries.begin(), entries.end());
    return entries;
}

class FindApi : public ::testing::Test {
protected:
    TempDevice m_device;
};

TEST_F(FindApi, ListsFilesAndFoldersWithoutDotEntries)
{
    m_device.WriteFile("kaTrip/VXRoad/a.dat", "12345");
    m_device.WriteFile("kaTrip/VXRoad/.hidden", "1");
    m_device.WriteFile("kaTrip/VXRoad/Map/SDI/x.dat", "");
    m_device.WriteFile("kaTrip/VXRoad/ro.dat", "ro");
    m_device.SetReadOnly("kaTrip/VXRoad/ro.dat", true);

    // A host name starting with a dot gets no hidden attribute, and a folder reports size 0.
    std::vector<Entry> expected {
        { u".hidden", FILE_ATTRIBUTE_ARCHIVE, 1 },
        { u"Map", FILE_ATTRIBUTE_DIRECTORY, 0 },
        { u"a.dat", FILE_ATTRIBUTE_ARCHIVE, 5 },
        { u"ro.dat", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 2 },
    };
    EXPECT_EQ(List(u"\\KATRIP\\vxroad\\*.*"), expected);
}

TEST_F(FindApi, PatternsMatchWithoutRegardToCase)
{
    for (const char* name : { "ROUTE.OLD", "x.old.dat", "old.dat", "map.DAT", "readme" })
        m_device.WriteFile(std::string("Flash/") + name, "");
    struct Case {
        const WCHAR* pattern;
        std::vector<ce::WString> names;
    };
    // *.* and readme.* also match a name without a dot, and *.old has to match to the end, so
    // x.old.dat isn't found.
    const Case cases[] = {
        { u"\\Flash\\*.dat", { u"map.DAT", u"old.dat", u"x.old.dat" } },
        { u"\\Flash\\*.old", { u"ROUTE.OLD" } },
        { u"\\Flash\\*.*", { u"ROUTE.OLD", u"map.DAT", u"old.dat", u"readme", u"x.old.dat" } },
        { u"\\Flash\\readme.*", { u"readme" } },
        { u"\\Flash\\?ap.dat", { u"map.DAT" } },
        { u"\\Flash\\README", { u"readme" } },
        { u"\\Flash\\none*", {} },
    };
    for (const Case& c : cases) {
        std::vector<ce::WString> names;
        for (const Entry& entry : List(c.pattern))
            names.push_back(entry.name);
        EXPECT_EQ(names, c.names) << ce::Utf8FromWide(c.pattern);
    }
}

TEST_F(FindApi, NothingFoundDistinguishesEmptyFromMissing)
{
    m_device.MakeFolder("Empty");
    WIN32_FIND_DATAW data {};
    EXPECT_EQ(FindFirstFileW(u"\\Empty\\*.*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(u"\\Missing\\*.*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FindApi, TheRootListingHidesTheHostStateFolder)
{
    m_device.MakeFolder("ResidentFlash");
    m_device.WriteFile(".device/debug.log", "x");
    std::vector<Entry> expected { { u"ResidentFlash", FILE_ATTRIBUTE_DIRECTORY, 0 } };
    EXPECT_EQ(List(u"\\*.*"), expected);
}

TEST_F(FindApi, ReportsLastWriteAndCreationTimes)
{
    m_device.WriteFile("t.dat", "x");
    // 1,600,000,000 seconds after the start of 1970 is 13 September 2020, 12:26:40 UTC. The
    // creation time can't be set this way, so it is just checked to be filled in.
    timespec times[2] { { 1'600'000'000, 0 }, { 1'600'000'000, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, m_device.Host("t.dat").c_str(), times, 0), 0);
    WIN32_FIND_DATAW data {};
    HANDLE search = FindFirstFileW(u"\\t.dat", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    SYSTEMTIME written {};
    FileTimeToSystemTime(&data.ftLastWriteTime, &written);
    EXPECT_EQ(written.wYear, 2020);
    EXPECT_EQ(written.wMonth, 9);
    EXPECT_EQ(written.wDay, 13);
    EXPECT_NE(ce::FileTimeValue(data.ftCreationTime), 0u);
}

}

#include "platform/files/DirectoryCache.h"
#include "platform/files/FileApi.h"
#include "support/TempDevice.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

using testing_support::TempDevice;

// Folder time stamps that never move within a test, as on a kernel whose
// folder times are coarse and every change falls into one tick.
constexpr std::chrono::hours kOneTick { 1000 };

bool Found(LPCWSTR path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

bool Create(LPCWSTR path)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    return CloseHandle(file) != FALSE;
}

// Runs each test with the host's change reports and without them, when
// only time stamps tell the cache of changes.
class DirectoryCache : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { Cache().UseChangeReports(GetParam()); }

    void TearDown() override
    {
        Cache().SetTimeStampStep(kOneTick);
        Cache().UseChangeReports(true);
    }

    static ce::DirectoryCache& Cache() { return ce::DirectoryCache::Instance(); }

    void Rename(const std::string& from, const std::string& to) const
    {
        std::filesystem::rename(m_device.Host(from), m_device.Host(to));
    }

    TempDevice m_device;
};

// Another process (here: the host side of the test) changes a folder right
// after the cache listed it, within one tick of the folder's time stamp;
// the name is then asked for in another letter case.
TEST_P(DirectoryCache, ForeignChangesInTheSameTickAreSeenInAnyCase)
{
    Cache().SetTimeStampStep(kOneTick);
    m_device.MakeFolder("Data");
    m_device.WriteFile("Data/old.dat", "o");
    m_device.WriteFile("Data/route.tmp", "r");
    m_device.WriteFile("Data/map.dat", "m");

    EXPECT_FALSE(Found(u"\\DATA\\NEW.DAT")) << "the folder is listed";
    EXPECT_TRUE(Found(u"\\DATA\\MAP.DAT"));

    m_device.WriteFile("Data/new.dat", "n");
    EXPECT_TRUE(Found(u"\\Data\\NEW.DAT")) << "a file created after the listing";

    Rename("Data/route.tmp", "Data/route.dat");
    EXPECT_TRUE(Found(u"\\Data\\ROUTE.DAT")) << "a file renamed into its name";

    Rename("Data/map.dat", "Data/MAP.Dat");
    EXPECT_TRUE(Found(u"\\Data\\map.DAT")) << "a listed file whose case changed";

    EXPECT_FALSE(Found(u"\\Data\\LATE.DAT"));
    m_device.WriteFile("Data/late.dat", "l");
    ASSERT_TRUE(DeleteFileW(u"\\Data\\old.dat")) << "a change of our own, by the exact name";
    EXPECT_TRUE(Found(u"\\Data\\LATE.DAT")) << "a foreign file created before a change of our own";
}

// A folder whose time stamp lies in the past is listed once however many
// names are looked for in it; many files created in one folder cost one
// listing where the host reports changes.
TEST_P(DirectoryCache, LookupsInALargeFolderReadItOnce)
{
    m_device.MakeFolder("Tiles");
    for (int i = 0; i < 200; ++i)
        m_device.WriteFile("Tiles/tile" + std::to_string(i) + ".dat", "t");
    timespec past[2] { { 1'000'000'000, 0 }, { 1'000'000'000, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, m_device.Host("Tiles").c_str(), past, 0), 0);

    std::uint64_t before = Cache().ListingsRead();
    for (int i = 0; i < 400; ++i) {
        ce::WString name = u"\\Tiles\\TILE" + ce::WideFromUtf8(std::to_string(i)) + u".DAT";
        EXPECT_EQ(Found(name.c_str()), i < 200) << i;
    }
    EXPECT_EQ(Cache().ListingsRead() - before, 1u);

    if (GetParam()) {
        before = Cache().ListingsRead();
        for (int i = 0; i < 200; ++i) {
            ce::WString name = u"\\Tiles\\New" + ce::WideFromUtf8(std::to_string(i)) + u".dat";
            ASSERT_TRUE(Create(name.c_str())) << i;
        }
        EXPECT_EQ(Cache().ListingsRead() - before, 0u);
        EXPECT_TRUE(Found(u"\\TILES\\NEW199.DAT"));
    }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutChangeReports, DirectoryCache, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "ChangeReports" : "TimeStampsOnly"; });

}

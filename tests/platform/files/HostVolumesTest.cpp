/*
 * Binds volumes such as \ResidentFlash and \SDMMC to host folders of their own and checks that the
 * file API follows the binding. m_unit holds those folders and m_device the root that serves the
 * other paths, so looking into both shows where a file really went. The binding isn't part of the
 * fixture object, so the constructor sets it and the destructor takes it back. The card has a
 * further rule: it is there only while a file system is mounted on its folder.
 */
#include "platform/files/HostVolumes.h"
#include "platform/files/FileApi.h"
#include "support/TempDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

namespace {

using ce::HostVolumes;

// A unit that keeps its flash, memory disk and card in folders of their
// own, outside the device root (here: the folders of a second temporary
// root).
class HostVolumesTest : public ::testing::Test {
protected:
    HostVolumesTest()
    {
        for (const char* name : { "flash", "ram", "card" })
            m_unit.MakeFolder(name);
        // The folder for \kaTrip is given with a slash at its end and must still work like the
        // others: CePathOf turns the folder without the slash into \kaTrip.
        HostVolumes::Bind(
            { { u"ResidentFlash", Unit("flash") }, { u"kaTrip", Unit("ram") + "/" }, { u"SDMMC", Unit("card") } });
    }
    ~HostVolumesTest() override
    {
        // Needed when a failed assertion ended the test before its own unmount. The destructor
        // body runs before the members go, so the card is detached before m_unit is destroyed.
        if (m_card_mounted)
            ::umount2(Unit("card").c_str(), MNT_DETACH);
        HostVolumes::Bind({});
    }

    std::string Unit(const std::string& name) const { return m_unit.Host(name).string(); }

    static bool Write(const char16_t* path, const std::string& bytes)
    {
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        DWORD written = 0;
        BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        return ok;
    }

    testing_support::TempDevice m_device;
    testing_support::TempFolder m_unit { "unit" };
    bool m_card_mounted { false };
};

TEST_F(HostVolumesTest, PathsBelowABoundVolumeLiveInItsFolderWithTheRootsRules)
{
    ASSERT_TRUE(CreateDirectoryW(u"\\ResidentFlash\\VXRoad", nullptr));
    ASSERT_TRUE(Write(u"\\residentflash\\vxroad\\Map.dat", "map"));
    EXPECT_EQ(m_unit.ReadFile("flash/VXRoad/Map.dat"), "map") << "made as named, found without regard to case";
    EXPECT_FALSE(m_device.Exists("ResidentFlash")) << "nothing below the root";

    // Copies between two volumes, and a move within one.
    ASSERT_TRUE(CopyFileW(u"\\ResidentFlash\\VXRoad\\MAP.DAT", u"\\kaTrip\\Map.dat", TRUE));
    EXPECT_EQ(m_unit.ReadFile("ram/Map.dat"), "map");
    ASSERT_TRUE(MoveFileW(u"\\kaTrip\\Map.dat", u"\\kaTrip\\Map.dat.old"));
    EXPECT_EQ(GetFileAttributesW(u"\\kaTrip\\Map.dat"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(u"\\kaTrip\\Nowhere\\Map.dat"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // The volume itself is a folder, and a search lists what it holds.
    EXPECT_NE(GetFileAttributesW(u"\\KATRIP") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    WIN32_FIND_DATAW found {};
    HANDLE search = FindFirstFileW(u"\\kaTrip\\*", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(found.cFileName), u"Map.dat.old");
    EXPECT_FALSE(FindNextFileW(search, &found));
    FindClose(search);

    // A file another program makes with its own spelling is found at once.
    m_unit.WriteFile("flash/VXRoad/NEW.DAT", "new");
    EXPECT_NE(GetFileAttributesW(u"\\ResidentFlash\\vxroad\\new.dat"), INVALID_FILE_ATTRIBUTES);

    // Volumes the profile does not name stay below the root.
    ASSERT_TRUE(CreateDirectoryW(u"\\Windows", nullptr));
    EXPECT_TRUE(m_device.Exists("Windows"));
}

TEST_F(HostVolumesTest, TheCardIsThereOnlyWhileItsFolderIsAMountedFileSystem)
{
    m_unit.WriteFile("card/kaTrip/VXRoad/Map.dat", "left in the empty slot's folder");
    // The folder and a file in it exist on the host, but with nothing mounted the volume counts as
    // absent. \SDMMC itself is then a missing name in the root, ERROR_FILE_NOT_FOUND, and what
    // lies below it has a missing folder, ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetFileAttributesW(u"\\SDMMC"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(u"\\SDMMC\\kaTrip\\VXRoad"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    WIN32_FIND_DATAW found {};
    EXPECT_EQ(FindFirstFileW(u"\\SDMMC\\*", &found), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(Write(u"\\SDMMC\\note.txt", "x")) << "nothing is written into an empty slot";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // Mounting needs rights that a test run may not have. Without them the test is skipped from
    // here on, after the checks of the empty slot have run.
    m_card_mounted = ::mount("tmpfs", Unit("card").c_str(), "tmpfs", 0, "size=1m") == 0;
    if (!m_card_mounted)
        GTEST_SKIP() << "this machine does not let the test mount a file system: the inserted card is not tried";
    // The new file system covers what the folder held, so the file has to be written again.
    m_unit.WriteFile("card/kaTrip/VXRoad/Map.dat", "on the card");
    EXPECT_NE(GetFileAttributesW(u"\\SDMMC") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    ASSERT_NE(GetFileAttributesW(u"\\sdmmc\\KATRIP\\VXRoad\\Map.dat"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(Write(u"\\SDMMC\\note.txt", "x"));
    ::umount2(Unit("card").c_str(), MNT_DETACH);
    m_card_mounted = false;
    EXPECT_EQ(GetFileAttributesW(u"\\SDMMC\\note.txt"), INVALID_FILE_ATTRIBUTES) << "pulled";
}

TEST(HostVolumes, MountPointsAreReadAsTheKernelWritesThem)
{
    // The fifth field is the mount point, with a space written as \040. It has to be decoded
    // before the comparison, so /media/my card matches and the escaped spelling doesn't. The path
    // must be equal as a whole: neither /media nor /media/sd/kaTrip is a mount point. The last
    // line has no line end.
    const std::string mountinfo = "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
                                  "40 22 8:1 / /media/sd rw,relatime - vfat /dev/sdb1 rw\n"
                                  "41 22 8:2 / /media/my\\040card rw - vfat /dev/sdc1 rw\n"
                                  "42 22 8:3 /sub /mnt/bind rw - ext4 /dev/sda1 rw";
    struct Case {
        const char* path;
        bool mounted;
    };
    const Case cases[] = {
        { "/media/sd", true },
        { "/media/my card", true },
        { "/mnt/bind", true },
        { "/media", false },
        { "/media/sd/kaTrip", false },
        { "/media/my\\040card", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostVolumes::IsMountPoint(c.path, mountinfo), c.mounted) << c.path;
}

TEST_F(HostVolumesTest, AHostPathGivesBackItsCePath)
{
    EXPECT_EQ(HostVolumes::CePathOf(Unit("flash") + "/VXRoad/Map.dat"), u"\\ResidentFlash\\VXRoad\\Map.dat");
    EXPECT_EQ(HostVolumes::CePathOf(Unit("ram")), u"\\kaTrip");
    EXPECT_EQ(HostVolumes::CePathOf(m_device.Host("Windows/explorer.exe").string()), u"\\Windows\\explorer.exe");
    // flashy starts with the same letters as the bound folder flash but is another folder, so
    // comparing plain prefixes would give a wrong path here.
    EXPECT_EQ(HostVolumes::CePathOf(Unit("flashy/x")), std::nullopt);
    EXPECT_EQ(HostVolumes::CePathOf("/etc/passwd"), std::nullopt);
}

}

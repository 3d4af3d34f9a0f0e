#include "datacache/BackupPass.h"
#include "NavigationDevice.h"
#include "datacache/BootScenario.h"
#include "platform/files/FileFaults.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace launcher::datacache;

using Files = std::map<std::string, std::string>;

// Flash holds navigation data; start-up has copied it to the memory disk
// and taken the boot inventory. Tests then change the memory disk as the
// navigation program would and run passes.
class BackupPass : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_device.WriteFile("ResidentFlash/VXRoad/Config/setup.ini", "setup");
        m_device.WriteFile("ResidentFlash/VXRoad/User/route.dat", "route v1");
        m_device.WriteFile("ResidentFlash/VXRoad/User/pos.dat", "position");
        m_device.WriteFile("ResidentFlash/VXRoad/Map/SDI/SdiFull.dat", "full map v1");
        m_device.WriteFile("ResidentFlash/VXRoad/Map/SDI/TSdiPart.dat", "part v1");
        m_device.WriteFile("ResidentFlash/VXRoad/Map/SDI/TSdiPartIdx.dat", "index v1");
        // Older than the default time in Change(). "route v1" and "route v2" have the same length,
        // so the write time has to give the change away.
        for (const char* file : { "Config/setup.ini", "User/route.dat", "User/pos.dat" })
            m_device.SetWriteTime(std::string("ResidentFlash/VXRoad/") + file, 1'600'000'000);
        // Needs the flash files and their times in place, as it copies and records them; the log
        // is cleared afterwards so that tests count only the lines of their own passes.
        UseMemoryDisk(m_inventory);
        m_device.ClearLog();
    }

    void Change(const std::string& file, const std::string& content, long time = 1'700'000'000)
    {
        m_device.WriteFile("kaTrip/VXRoad/" + file, content);
        m_device.SetWriteTime("kaTrip/VXRoad/" + file, time);
    }

    // Returns a fresh snapshot by value. Indexing it with a missing name gives an empty string and
    // changes nothing on the device; absence is tested with count().
    Files Flash() const { return m_device.Files("ResidentFlash/VXRoad"); }

    NavigationDevice m_device;
    FileInventory m_inventory;
};

TEST_F(BackupPass, AChangedFileIsCopiedOnceAndThenSkipped)
{
    Change("User/route.dat", "route v2");
    DoBackup(m_inventory);
    EXPECT_EQ(Flash()["User/route.dat"], "route v2");
    EXPECT_EQ(m_device.LogCount("\r\n ==> Being Copy (Updated) [\\kaTrip\\VXRoad\\User\\route.dat] to "
                                "[\\ResidentFlash\\VXRoad\\User\\route.dat]"),
        1);
    EXPECT_EQ(m_inventory.successCount(), 1);
    EXPECT_EQ(m_inventory.failureCount(), 0);

    m_device.ClearLog();
    DoBackup(m_inventory);
    EXPECT_EQ(m_device.LogCount("\r\n --> Skip - [\\kaTrip\\VXRoad\\User\\route.dat]"), 1);
    EXPECT_EQ(m_device.LogCount("Being Copy"), 0);
    // The counters start again with each pass: the one copy of the first pass is no longer
    // included.
    EXPECT_EQ(m_inventory.successCount(), 0);
}

TEST_F(BackupPass, ANewFileIsCopiedAndThenKnown)
{
    // The fixture puts no file in User/Capture, so this covers a file that start-up could not have
    // recorded.
    Change("User/Capture/shot.jpg", "picture");
    DoBackup(m_inventory);
    EXPECT_EQ(Flash()["User/Capture/shot.jpg"], "picture");
    EXPECT_EQ(m_device.LogCount("\r\n ==> Being Copy (NewFile) [\\kaTrip\\VXRoad\\User\\Capture\\shot.jpg] to "
                                "[\\ResidentFlash\\VXRoad\\User\\Capture\\shot.jpg]"),
        1);
    EXPECT_EQ(m_inventory.successCount(), 1);

    m_device.ClearLog();
    DoBackup(m_inventory);
    EXPECT_EQ(m_device.LogCount("Being Copy"), 0) << "an unchanged new file is not copied again";
    EXPECT_EQ(m_device.LogCount("Skip - [\\kaTrip\\VXRoad\\User\\Capture\\shot.jpg]"), 1);

    std::filesystem::remove(m_device.Host("kaTrip/VXRoad/User/Capture/shot.jpg"));
    DoBackup(m_inventory);
    EXPECT_EQ(Flash().count("User/Capture/shot.jpg"), 0u) << "once known, its disappearance reaches flash";
}

TEST_F(BackupPass, ADeletedFileGoesFromFlashAndIsReportedInEveryPass)
{
    std::filesystem::remove(m_device.Host("kaTrip/VXRoad/Config/setup.ini"));
    DoBackup(m_inventory);
    EXPECT_EQ(Flash().count("Config/setup.ini"), 0u);
    const char* line = "\r\n -=**>> Delete a file 'disappeared from MemoryDisk' [VXRoad\\Config\\setup.ini]";
    EXPECT_EQ(m_device.LogCount(line), 1);
    // The file is already gone from flash, but its name is still known, so the second pass reports
    // it again.
    DoBackup(m_inventory);
    EXPECT_EQ(m_device.LogCount(line), 2);
}

TEST_F(BackupPass, FilteredFilesAreNeverCopiedNorDeleted)
{
    // pos.dat is known and differs from flash, RcvOpi.dat is unknown: without the filter the first
    // would be copied as updated and the second as new. A filtered name must not count as missing
    // either, or pos.dat would be deleted from flash.
    Change("User/pos.dat", "moved");
    Change("User/RcvOpi.dat", "opinion");
    DoBackup(m_inventory);
    EXPECT_EQ(Flash()["User/pos.dat"], "position");
    EXPECT_EQ(Flash().count("User/RcvOpi.dat"), 0u);
    EXPECT_EQ(m_device.LogCount("  --> [VXRoad\\User\\pos.dat] is Filtered 'pos.dat'"), 1);
    EXPECT_EQ(m_device.LogCount("  --> [VXRoad\\User\\RcvOpi.dat] is Filtered 'RcvOpi.dat'"), 1);
    EXPECT_EQ(m_device.LogCount("disappeared"), 0);
    EXPECT_EQ(m_inventory.checkedCount(), 2) << "setup.ini and route.dat are looked up; filtered files are not";
}

TEST_F(BackupPass, ANewFullMapMovesTheThreeMapFilesToFlash)
{
    Change("Map/SDI/SdiFull.dat", "full map v2");
    Change("Map/SDI/TSdiPart.dat", "part v2");
    Change("Map/SDI/TSdiPartIdx.dat", "index v2");
    DoBackup(m_inventory);
    Files flash = Flash();
    EXPECT_EQ(flash["Map/SDI/SdiFull.dat"], "full map v2");
    EXPECT_EQ(flash["Map/SDI/TSdiPart.dat"], "part v2");
    EXPECT_EQ(flash["Map/SDI/TSdiPartIdx.dat"], "index v2");
    EXPECT_FALSE(m_device.Exists("kaTrip/VXRoad/Map/SDI/SdiFull.dat"));
    EXPECT_FALSE(m_device.Exists("kaTrip/VXRoad/Map/SDI/TSdiPart.dat"));
    // The pass itself takes the map files off the memory disk. Were that treated as a
    // disappearance, it would delete from flash what it had just copied.
    EXPECT_EQ(m_device.LogCount("disappeared"), 0) << "the map files stay in flash";
    EXPECT_EQ(m_inventory.successCount(), 0) << "map copies are not counted";

    DoBackup(m_inventory);
    EXPECT_EQ(Flash().count("Map/SDI/SdiFull.dat"), 0u) << "without a full map on the memory disk, flash's go too";
    EXPECT_EQ(Flash().count("Map/SDI/TSdiPart.dat"), 0u);
}

TEST_F(BackupPass, AMapFileStaysOnTheMemoryDiskUntilFlashHasIt)
{
    // Relies on the full map's copy being the first file operation of the pass. The map files are
    // as start-up left them, so they are moved even when unchanged, and the failure of one does
    // not stop the next.
    ce::FileFaults::FailOperation(1); // the copy of the full map
    DoBackup(m_inventory);
    // The fault setting does not belong to the fixture, so it is reset before anything else
    // touches files.
    ce::FileFaults::Reset();
    EXPECT_TRUE(m_device.Exists("kaTrip/VXRoad/Map/SDI/SdiFull.dat"));
    EXPECT_FALSE(m_device.Exists("kaTrip/VXRoad/Map/SDI/TSdiPart.dat"));
}

TEST_F(BackupPass, TheLockFileGoesFromBothSides)
{
    // Written after start-up, so the inventory does not know it: the rule for disappeared files
    // cannot be what removes it from flash.
    m_device.WriteFile("ResidentFlash/VXRoad/User/IsLock.tmp", "lock");
    Change("User/IsLock.tmp", "lock");
    DoBackup(m_inventory);
    EXPECT_FALSE(m_device.Exists("kaTrip/VXRoad/User/IsLock.tmp"));
    EXPECT_FALSE(m_device.Exists("ResidentFlash/VXRoad/User/IsLock.tmp"));
}

// A memory disk that lost its navigation data says nothing about what the
// navigation program deleted: the pass leaves both sides alone, and the
// next pass with the data back goes on as usual.
TEST_F(BackupPass, AMemoryDiskWithoutNavigationDataLeavesBothSidesAlone)
{
    struct Case {
        const char* what;
        // Builds what is left in place of the memory disk, after the real folder has been moved
        // away.
        std::function<void(const NavigationDevice&)> lose;
        const char* line;
    };
    const Case cases[] = {
        { "the memory disk is missing", [](const NavigationDevice&) {},
            "\r\n -=**>> Nothing backed up or deleted: the memory disk cannot be searched" },
        { "only the navigation program's own files are left",
            [](const NavigationDevice& device) { device.WriteFile("kaTrip/user.txt", "user"); },
            "\r\n -=**>> Nothing backed up or deleted: no navigation data on the memory disk" },
        { "the navigation folders are left without files",
            [](const NavigationDevice& device) {
                // Folders, a map file and a filtered file together still do not count as
                // navigation data. Taking them for it would make setup.ini and route.dat look
                // deleted.
                device.MakeFolder("kaTrip/VXRoad/Map/SDI");
                device.WriteFile("kaTrip/VXRoad/Map/SDI/TSdiPart.dat", "part v2");
                device.WriteFile("kaTrip/VXRoad/User/pos.dat", "position");
            },
            "\r\n -=**>> Nothing backed up or deleted: no navigation data on the memory disk" },
    };
    long time = 1'700'000'000;
    for (const Case& c : cases) {
        // A normal pass removes the lock file from flash, so an unchanged flash shows that even
        // this step was held back. It is written again for each case because the recovery pass
        // below removes it.
        m_device.WriteFile("ResidentFlash/VXRoad/User/IsLock.tmp", "lock");
        Files before = Flash();
        // Moved aside, not deleted, so that the same files come back with their write times.
        std::filesystem::rename(m_device.Host("kaTrip"), m_device.Host("kaTrip.kept"));
        c.lose(m_device);
        m_device.ClearLog();
        DoBackup(m_inventory);
        EXPECT_EQ(Flash(), before) << c.what;
        EXPECT_EQ(m_device.LogCount(c.line), 1) << c.what;
        EXPECT_EQ(m_device.LogCount("disappeared"), 0) << c.what;

        // The substitute has to go first, as a folder cannot be renamed onto one with files in it.
        // In the first case there is none, and remove_all accepts that.
        std::filesystem::remove_all(m_device.Host("kaTrip"));
        std::filesystem::rename(m_device.Host("kaTrip.kept"), m_device.Host("kaTrip"));
        // Content and time are new in each case, so the recovery pass has a change to copy every
        // time.
        Change("User/route.dat", c.what, ++time);
        // Only the first case really removes the file; later it is already gone, which remove()
        // reports without throwing. The log line is still expected once per case, since a known
        // missing file is reported in every pass.
        std::filesystem::remove(m_device.Host("kaTrip/VXRoad/Config/setup.ini"));
        m_device.ClearLog();
        DoBackup(m_inventory);
        EXPECT_EQ(Flash()["User/route.dat"], c.what) << c.what << ": the data is back";
        EXPECT_EQ(Flash().count("Config/setup.ini"), 0u) << c.what << ": the data is back";
        EXPECT_EQ(m_device.LogCount("disappeared from MemoryDisk' [VXRoad\\Config\\setup.ini]"), 1)
            << c.what << ": the data is back";
    }
}

TEST_F(BackupPass, AChangeWhoseCopyFailedIsTriedAgain)
{
    Change("User/route.dat", "route v2");
    // A copy sets the flash file aside under the .old name; a file already there makes it fail,
    // and the original must survive.
    m_device.WriteFile("ResidentFlash/VXRoad/User/route.dat.old", "blocker");
    DoBackup(m_inventory);
    EXPECT_EQ(m_inventory.failureCount(), 1);
    EXPECT_EQ(Flash()["User/route.dat"], "route v1");

    std::filesystem::remove(m_device.Host("ResidentFlash/VXRoad/User/route.dat.old"));
    // Nothing has changed on the memory disk since the failed pass. Had that pass stored the new
    // write time in the record, the file would now be skipped as unchanged and flash would stay at
    // v1.
    DoBackup(m_inventory);
    EXPECT_EQ(m_inventory.successCount(), 1);
    EXPECT_EQ(Flash()["User/route.dat"], "route v2");
}

TEST_F(BackupPass, AReadOnlyFileInFlashIsBackedUpInEveryPass)
{
    for (const char* side : { "ResidentFlash", "kaTrip" })
        m_device.SetReadOnly(std::string(side) + "/VXRoad/User/route.dat", true);
    for (int pass = 2; pass <= 3; ++pass) {
        // Made writable so that Change() can rewrite it. The contents "route v2" and "route v3"
        // are equally long, so the times ending in 002 and 003 mark each change.
        m_device.SetReadOnly("kaTrip/VXRoad/User/route.dat", false);
        Change("User/route.dat", "route v" + std::to_string(pass), 1'700'000'000 + pass);
        DoBackup(m_inventory);
        EXPECT_EQ(m_inventory.successCount(), 1) << "pass " << pass;
        EXPECT_EQ(Flash()["User/route.dat"], "route v" + std::to_string(pass)) << "pass " << pass;
        // The original set aside can carry the read-only attribute too, which must not keep it
        // from being deleted: a leftover would block the next copy.
        EXPECT_EQ(Flash().count("User/route.dat.old"), 0u) << "pass " << pass;
    }
}

TEST_F(BackupPass, AFileWhoseFlashPathIsTooLongIsSkippedAsAFailure)
{
    // "\kaTrip\VXRoad\User\" and the name fit a path; the flash path is
    // seven characters longer and does not.
    std::string name(235, 'n');
    // With the 235 letters the memory disk path has 20 + 235 = 255 characters, within the 260 of
    // MAX_PATH; the flash path has 27 + 235 = 262.
    Change("User/" + name, "long");
    DoBackup(m_inventory);
    EXPECT_EQ(m_inventory.failureCount(), 1);
    EXPECT_EQ(m_device.LogCount("the path is too long"), 1);
    EXPECT_EQ(Flash().count("User/" + name), 0u);
}

TEST_F(BackupPass, TheSummaryLineCountsOnlyTheWalksCopies)
{
    Change("User/route.dat", "route v2");
    Change("User/new.dat", "new");
    Change("Map/SDI/SdiFull.dat", "full map v2");
    // The folder is made on the memory disk only, so the copy of orphan.dat has nowhere to go and
    // is the one failure.
    m_device.MakeFolder("kaTrip/VXRoad/Other");
    Change("Other/orphan.dat", "no flash folder");
    BackupOnRequest(m_inventory);
    // Known at start-up: setup.ini, route.dat, pos.dat and the three map
    // files; the new file is added once its copy reached flash.
    EXPECT_EQ(m_device.LogCount("\r\n\nGathered File count is [7] -> Checked [2] -> DoBackup Succ[2], Fail[1]"), 1);
    EXPECT_EQ(m_device.LogCount(" Ready to GatherFileInfo at Plus(MemoryDisk) "), 2);
    EXPECT_EQ(m_device.LogCount(" Ready to GatherFileInfo at Minus(ResidentFlash) "), 2);
    EXPECT_EQ(m_device.LogCount(" Ready to Backup "), 1);
}

TEST_F(BackupPass, EveryFilesLinesComeWholeInTheirOrderBetweenTheBannerAndTheSummary)
{
    // Enough files that the pass's lines fill many pieces of the log.
    constexpr int kFiles = 400;
    for (int i = 0; i < kFiles; ++i) {
        std::string file = "Map/Big/tile" + std::to_string(i) + ".dat";
        m_device.WriteFile("ResidentFlash/VXRoad/" + file, "tile");
        m_device.SetWriteTime("ResidentFlash/VXRoad/" + file, 1'600'000'000);
    }
    std::filesystem::remove_all(m_device.Host("kaTrip"));
    FileInventory boot_inventory;
    UseMemoryDisk(boot_inventory);
    m_device.ClearLog();

    BackupOnRequest(boot_inventory);
    std::string log = m_device.DebugLog();
    std::size_t banner = log.find(" Ready to Backup ");
    std::size_t summary = log.find("DoBackup Succ[0], Fail[0]");
    ASSERT_NE(banner, std::string::npos);
    ASSERT_NE(summary, std::string::npos);
    for (int i = 0; i < kFiles; ++i) {
        std::string name = "VXRoad\\Map\\Big\\tile" + std::to_string(i) + ".dat";
        std::string lines = "\r\n -->> Found It [" + name + "]->[" + name + "]Compare Result FN[" + name
            + "] CompareFlag[0]\r\n --> Skip - [\\kaTrip\\" + name + "]";
        std::size_t at = log.find(lines);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_EQ(log.find(lines, at + 1), std::string::npos) << name << " twice";
        EXPECT_GT(at, banner) << name;
        EXPECT_LT(at, summary) << name;
    }
    // Both sides' lists are written before the banner and after the summary.
    EXPECT_EQ(m_device.LogCount("\r\nVXRoad\\Map\\Big\\tile399.dat (4)"), 4);
    EXPECT_LT(log.rfind("\r\nVXRoad\\Map\\Big\\tile399.dat (4)", banner), banner);
    EXPECT_GT(log.rfind("\r\nVXRoad\\Map\\Big\\tile399.dat (4)"), summary);
}

}

#include "datacache/BootScenario.h"
#include "NavigationDevice.h"

#include <gtest/gtest.h>

namespace {

using namespace launcher::datacache;

using Files = std::map<std::string, std::string>;

class BootScenario : public ::testing::Test {
protected:
    NavigationDevice m_device;
    FileInventory m_inventory;
};

TEST_F(BootScenario, FlashIsCopiedToTheMemoryDiskAndInventoried)
{
    m_device.WriteFile("ResidentFlash/VXRoad/Map/a.dat", "a");
    m_device.WriteFile("ResidentFlash/VXRoad/User/b.dat", "b");
    UseMemoryDisk(m_inventory);
    EXPECT_EQ(m_device.Files("kaTrip"), (Files { { "VXRoad/Map/a.dat", "a" }, { "VXRoad/User/b.dat", "b" } }));
    EXPECT_EQ(m_inventory.Count(), 2u);

    std::string log = m_device.DebugLog();
    std::size_t scenario
        = log.find("\r\n'UseMemoryDisk' - Boot-Up Scenario - Caching kaTrip-Data from RA to Memory\r\nXCopy Time[");
    std::size_t ready = log.find("\r\n\r\n Ready to GatherFileInfo at Start ----------- =========== ----------- "
                                 "=========== ----------- ===========");
    std::size_t count = log.find("\r\nGathered File count is [2]");
    // find() gives npos, the largest std::size_t, for a missing text. A missing "Ready" line thus
    // fails the second comparison; a missing count line passes both but wraps the sum below to 27,
    // which is not the log's length.
    EXPECT_NE(scenario, std::string::npos);
    EXPECT_LT(scenario, ready);
    EXPECT_LT(ready, count);
    EXPECT_EQ(count + std::string("\r\nGathered File count is [2]").size(), log.size())
        << "the count ends the scenario";
}

TEST_F(BootScenario, NewDataOnTheSdCardReplacesFlashAndLeavesTheCard)
{
    m_device.WriteFile("ResidentFlash/VXRoad/Map/a.dat", "old a");
    // Only in flash: card data is merged over flash file by file, so what the card lacks must
    // survive.
    m_device.WriteFile("ResidentFlash/VXRoad/Map/keep.dat", "kept");
    m_device.WriteFile("SDMMC/kaTrip/VXRoad/Map/a.dat", "new a");
    m_device.WriteFile("SDMMC/kaTrip/VXRoad/Map/b.dat", "new b");
    m_device.WriteFile("SDMMC/other.txt", "stays");
    UseMemoryDisk(m_inventory);
    Files expected { { "VXRoad/Map/a.dat", "new a" }, { "VXRoad/Map/b.dat", "new b" },
        { "VXRoad/Map/keep.dat", "kept" } };
    EXPECT_EQ(m_device.Files("ResidentFlash"), expected);
    // Holds only if the card is copied to flash before flash is copied to the memory disk; the
    // other way round a.dat would still be "old a".
    EXPECT_EQ(m_device.Files("kaTrip"), expected) << "the memory disk receives the new data";
    EXPECT_FALSE(m_device.Exists("SDMMC/kaTrip"));
    EXPECT_TRUE(m_device.Exists("SDMMC/other.txt"));
}

TEST_F(BootScenario, TheCardKeepsItsDataWhenAFileDidNotReachFlash)
{
    m_device.WriteFile("ResidentFlash/VXRoad/Map/a.dat", "locked");
    // The read-only file cannot be overwritten here, so the card keeps the only copy of "new a"
    // and must not be emptied.
    m_device.SetReadOnly("ResidentFlash/VXRoad/Map/a.dat", true);
    m_device.WriteFile("SDMMC/kaTrip/VXRoad/Map/a.dat", "new a");
    UseMemoryDisk(m_inventory);
    EXPECT_EQ(m_device.ReadFile("SDMMC/kaTrip/VXRoad/Map/a.dat"), "new a");
    EXPECT_EQ(m_device.LogCount("\r\nSD card data kept: not every file reached flash"), 1);
}

// Leftovers keep the attributes of the files they were made from, the
// read-only one included.
TEST_F(BootScenario, LeftoversOfInterruptedCopiesAreCleanedAndLostOriginalsPutBack)
{
    for (bool read_only : { false, true }) {
        // A device for each round, as the first round uses up the leftovers.
        NavigationDevice device;
        device.WriteFile("ResidentFlash/VXRoad/Map/a.dat", "new a");
        // With a.dat present its .old file is surplus and is deleted; b.dat.old has no original
        // beside it and is renamed back to b.dat. A .new file is deleted even without an original,
        // since it may be incomplete.
        device.WriteFile("ResidentFlash/VXRoad/Map/a.dat.old", "old a");
        device.WriteFile("ResidentFlash/VXRoad/Map/b.dat.old", "only copy of b");
        device.WriteFile("ResidentFlash/VXRoad/Map/c.dat.new", "half of c");
        // The ending matches in any case, and e.old.dat shows that .old counts in the middle of a
        // name too. VXRoad2 shows that the cleaning is not limited to VXRoad.
        device.WriteFile("ResidentFlash/VXRoad2/d.dat.NEW", "d");
        device.WriteFile("ResidentFlash/VXRoad2/e.old.dat", "e");
        for (const char* file :
            { "VXRoad/Map/a.dat.old", "VXRoad/Map/b.dat.old", "VXRoad/Map/c.dat.new", "VXRoad2/d.dat.NEW" })
            device.SetReadOnly(std::string("ResidentFlash/") + file, read_only);
        FileInventory inventory;
        UseMemoryDisk(inventory);
        const char* what = read_only ? "read-only" : "writable";
        EXPECT_EQ(device.Files("ResidentFlash"),
            (Files { { "VXRoad/Map/a.dat", "new a" }, { "VXRoad/Map/b.dat", "only copy of b" } }))
            << what;
        EXPECT_EQ(device.LogCount("\r\nRestore a file [\\Residentflash\\VXRoad\\Map\\b.dat] - Result [TRUE]"), 1)
            << what;
        EXPECT_EQ(device.LogCount("\r\nDelete a file [\\Residentflash\\VXRoad\\Map\\a.dat.old] - Result [TRUE]"), 1)
            << what;
        EXPECT_EQ(device.LogCount("\r\nDelete a file [\\Residentflash\\VXRoad2\\d.dat.NEW] - Result [TRUE]"), 1)
            << what;
        EXPECT_EQ(device.LogCount("\r\nDelete a file [\\Residentflash\\VXRoad2\\e.old.dat] - Result [TRUE]"), 1)
            << what;
        EXPECT_EQ(device.LogCount("Result [FALSE]"), 0) << what;
    }
}

// The clean-up deletes every file with either text anywhere in its name,
// also when nothing else in its tree is a leftover.
TEST_F(BootScenario, AFileNamedLikeALeftoverGoesAlsoWhenItIsTheOnlyOne)
{
    for (const char* name : { "e.old.dat", "F.NEW.bak", "h.Old.x" }) {
        NavigationDevice device;
        device.WriteFile("ResidentFlash/VXRoad2/keep.dat", "kept");
        device.WriteFile(std::string("ResidentFlash/VXRoad2/") + name, "leftover");
        FileInventory inventory;
        UseMemoryDisk(inventory);
        EXPECT_EQ(device.Files("ResidentFlash"), (Files { { "VXRoad2/keep.dat", "kept" } })) << name;
        EXPECT_EQ(device.LogCount(std::string("\r\nDelete a file [\\Residentflash\\VXRoad2\\") + name + "] - Result [TRUE]"), 1)
            << name;
    }
}

TEST_F(BootScenario, AMissingMemoryDiskFolderIsCreated)
{
    // Neither flash data nor a memory disk folder was prepared: the scenario must still finish,
    // with an empty inventory.
    UseMemoryDisk(m_inventory);
    EXPECT_TRUE(m_device.Exists("kaTrip"));
    EXPECT_EQ(m_inventory.Count(), 0u);
    EXPECT_EQ(m_device.LogCount("\r\nGathered File count is [0]"), 1);
}

}

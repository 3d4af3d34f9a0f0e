/*
 * Checks how files are gathered into an inventory, looked up by name and compared with newer
 * values. Names are stored relative to the navigation data, so that a record from the memory disk
 * can be matched with one from flash. Lookups leave a mark on the record they find, and
 * comparisons store the new values in the record, so the order of calls within a test matters.
 * Much of the behaviour is read from the debug log.
 */
#include "datacache/FileInventory.h"
#include "NavigationDevice.h"
#include "datacache/TreeOperations.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace launcher::datacache;

std::vector<ce::WString> Names(const FileInventory& inventory)
{
    std::vector<ce::WString> names;
    for (const auto& record : inventory.records())
        names.push_back(record->name());
    // Gathering order is not part of the contract, so names are compared sorted. The order is by
    // character code: "VXRoad\User" comes before "VXRoad\a.txt", and expected lists must follow
    // it.
    std::sort(names.begin(), names.end());
    return names;
}

SYSTEMTIME Time(WORD year, WORD second)
{
    // The fields are year, month, day of week, day, hour, minute, second and milliseconds:
    // Time(2020, 1) is 2 January 2020, 03:04:01.
    return SYSTEMTIME { year, 1, 0, 2, 3, 4, second, 0 };
}

class Inventory : public ::testing::Test {
protected:
    NavigationDevice m_device;
};

TEST_F(Inventory, BothSidesGiveTheSameRelativeNames)
{
    m_device.WriteFile("ResidentFlash/VXRoad/Map/SDI/TSdiPart.dat", "m");
    m_device.WriteFile("ResidentFlash/VXRoad/User/pos.dat", "p");
    m_device.WriteFile("ResidentFlash/VXRoad/a.txt", "a");
    m_device.MakeFolder("kaTrip");
    ASSERT_TRUE(XCopy(u"\\ResidentFlash\\VXRoad", u"\\kaTrip\\VXRoad"));
    m_device.WriteFile("kaTrip/outside.txt", "not navigation data");

    FileInventory memory;
    FileInventory flash;
    // One search starts above VXRoad and the other in it, yet both must give names beginning with
    // "VXRoad\". outside.txt lies beside that folder and is left out.
    EXPECT_TRUE(GatherFileInfo(memory, u"\\kaTrip"));
    EXPECT_TRUE(GatherFileInfo(flash, u"\\ResidentFlash\\VXRoad"));
    std::vector<ce::WString> expected { u"VXRoad\\Map\\SDI\\TSdiPart.dat", u"VXRoad\\User\\pos.dat", u"VXRoad\\a.txt" };
    EXPECT_EQ(Names(memory), expected);
    EXPECT_EQ(Names(flash), expected);

    FileInventory none;
    // A folder that cannot be searched is reported as a failure, so a caller can tell it from an
    // empty one.
    EXPECT_FALSE(GatherFileInfo(none, u"\\Missing"));
}

TEST_F(Inventory, SdiDataFilesAreLoggedAsSpecialTargets)
{
    struct Case {
        const char* file;
        bool special;
    };
    // Both conditions are needed, the SDI folder and the .dat ending; the last two cases each lack
    // one.
    const Case cases[] = {
        { "kaTrip/VXRoad/Map/SDI/a.dat", true },
        { "kaTrip/VXRoad/Map/a.dat", false },
        { "kaTrip/VXRoad/Map/SDI/a.txt", false },
    };
    for (const Case& c : cases) {
        // A device for each case keeps the log lines of the cases apart.
        NavigationDevice device;
        device.WriteFile(c.file, "x");
        FileInventory inventory;
        GatherFileInfo(inventory, u"\\kaTrip");
        std::string log = device.DebugLog();
        std::size_t special = log.find("  --> It's Special Target");
        EXPECT_EQ(special != std::string::npos, c.special) << c.file;
        if (c.special) {
            EXPECT_LT(log.find("CD["), special) << "after the record line";
        }
    }
}

TEST_F(Inventory, RecordLinesShowNameSizeAndBothTimes)
{
    FileInventory inventory;
    // The third field is the day of week and is not printed, nor are the milliseconds: 2026, 3, 0,
    // 4 becomes 20260304 and 5, 6, 7, 8 becomes 050607.
    inventory.AddRecord(u"VXRoad\\a.dat", 1234, SYSTEMTIME { 2026, 3, 0, 4, 5, 6, 7, 8 },
        SYSTEMTIME { 2027, 11, 0, 12, 13, 14, 15, 16 });
    EXPECT_EQ(m_device.DebugLog(), "\r\nVXRoad\\a.dat (1234)\r\n\t CD[20260304 050607], LWD[20271112 131415] ");
}

TEST_F(Inventory, FindByNameIsCaseSensitiveMarksAndFindsTheFirst)
{
    FileInventory inventory;
    EXPECT_EQ(inventory.FindByName(u"VXRoad\\a.dat"), nullptr);
    EXPECT_EQ(m_device.LogCount("Can't Found it"), 0) << "an empty inventory answers silently";

    FileRecord* first = inventory.AddRecord(u"VXRoad\\a.dat", 1, Time(2020, 1), Time(2020, 1));
    // Duplicate names are accepted as separate records. A lookup stops at the first, so the second
    // stays unmarked.
    FileRecord* second = inventory.AddRecord(u"VXRoad\\a.dat", 2, Time(2020, 1), Time(2020, 1));
    EXPECT_EQ(inventory.FindByName(u"VXRoad\\a.dat"), first);
    EXPECT_EQ(first->seen(), 1u);
    EXPECT_EQ(second->seen(), 0u);
    EXPECT_EQ(m_device.LogCount("\r\n -->> Found It [VXRoad\\a.dat]->[VXRoad\\a.dat]"), 1);

    EXPECT_EQ(inventory.FindByName(u"vxroad\\A.DAT"), nullptr);
    EXPECT_EQ(m_device.LogCount("\r\n -->> Can't Found it [vxroad\\A.DAT]"), 1);

    // Marks add up with each successful lookup, so they have to be cleared before a new round of
    // lookups can tell which names were met.
    inventory.ClearMarks();
    EXPECT_EQ(first->seen(), 0u);
}

TEST_F(Inventory, CompareAndUpdateFlagsEachDifference)
{
    struct Case {
        const char* what;
        DWORD size;
        SYSTEMTIME creation;
        SYSTEMTIME last_write;
        bool missing_creation;
        const char* line;
    };
    // The flag is a sum: 4 for the last write, 2 for the creation time and 1 for the size, so a
    // difference in all three gives 7. A null creation time counts as a difference even when the
    // rest is equal.
    const Case cases[] = {
        { "nothing changed", 10, Time(2020, 1), Time(2021, 1), false, "CompareFlag[0]" },
        { "last write only", 10, Time(2020, 1), Time(2021, 2), false, "CompareFlag[4]" },
        { "everything", 11, Time(2020, 2), Time(2021, 2), false, "CompareFlag[7]" },
        { "a missing creation time", 10, Time(2020, 1), Time(2021, 1), true, "CompareFlag[2]" },
    };
    for (const Case& c : cases) {
        m_device.ClearLog();
        FileRecord record(u"VXRoad\\a.dat", 10, Time(2020, 1), Time(2021, 1));
        bool changed = record.CompareAndUpdate(c.size, c.missing_creation ? nullptr : &c.creation, &c.last_write);
        std::string expected_line = std::string("Compare Result FN[VXRoad\\a.dat] ") + c.line;
        EXPECT_EQ(m_device.LogCount(expected_line), 1) << c.what;
        EXPECT_EQ(changed, std::string(c.line) != "CompareFlag[0]") << c.what;
        EXPECT_EQ(m_device.LogCount("<<- Updated"), changed ? 1 : 0) << c.what;
        if (changed) {
            EXPECT_EQ(record.size(), c.size) << c.what;
        }
        // A difference also updates the record, so the same values must then compare equal. The
        // null case is left out because it gave the record no creation time to compare with.
        if (changed && !c.missing_creation) {
            EXPECT_FALSE(record.CompareAndUpdate(c.size, &c.creation, &c.last_write))
                << "the same values again: " << c.what;
        }
    }
}

TEST_F(Inventory, MillisecondsAndDayOfWeekCountAsDifferences)
{
    FileRecord record(u"VXRoad\\a.dat", 10, Time(2020, 1), Time(2021, 1));
    SYSTEMTIME later = Time(2021, 1);
    later.wMilliseconds = 1;
    SYSTEMTIME creation = Time(2020, 1);
    EXPECT_TRUE(record.CompareAndUpdate(10, &creation, &later));
    // The call above stored `later` in the record, so the day of week is now the only difference.
    // It counts although the date itself is the same.
    creation.wDayOfWeek = 3;
    EXPECT_TRUE(record.CompareAndUpdate(10, &creation, &later));
}

}

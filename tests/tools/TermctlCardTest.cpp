// termctl sdcard: the SD card slot of the simulated terminal.

#include "TermctlRun.h"

#include "support/TempDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TermctlCard : public ::testing::Test {
protected:
    // The files below the slot, by their paths from it, sorted.
    std::vector<std::string> CardFiles() const
    {
        std::vector<std::string> files;
        if (!fs::exists(m_device.Host("SDMMC")))
            return files;
        for (const auto& entry : fs::recursive_directory_iterator(m_device.Host("SDMMC"))) {
            if (!entry.is_directory())
                files.push_back(fs::relative(entry.path(), m_device.Host("SDMMC")).string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    testing_support::TempDevice m_device;
    testing_support::TempFolder m_folder { "ce-card" };
};

TEST_F(TermctlCard, ACardHoldsACopyOfTheFolderWithoutItsLinks)
{
    struct Case {
        const char* what;
        std::vector<std::string> folder;
        std::vector<std::string> card;
        const char* printed;
    };
    const Case cases[] = {
        { "new map data becomes the card's navigation data", { "Map/KOR_Base.dat", "Route/r.dat" },
            { "kaTrip/VXRoad/Map/KOR_Base.dat", "kaTrip/VXRoad/Route/r.dat" }, "2 files, 18 bytes, new map data\n" },
        { "a whole card is copied as it is", { "kaTrip/VXRoad/Map/KOR_Base.dat", "NAM_COMPLETE" },
            { "NAM_COMPLETE", "kaTrip/VXRoad/Map/KOR_Base.dat" }, "2 files, 18 bytes, new map data\n" },
    };
    for (const Case& c : cases) {
        fs::path source = m_folder.Host(c.what);
        for (const std::string& file : c.folder)
            m_folder.WriteFile(std::string(c.what) + "/" + file, file.substr(file.size() - 9));
        // A card's file system holds no links: one pointing out of the
        // folder stays behind.
        fs::create_symlink("/etc/hostname", source / "outside");
        TermctlResult inserted = RunTermctl({ "sdcard", "insert", source.string() });
        ASSERT_EQ(inserted.exit_code, 0) << c.what << ": " << inserted.err;
        EXPECT_EQ(inserted.out, c.printed) << c.what;
        EXPECT_EQ(CardFiles(), c.card) << c.what;
        EXPECT_TRUE(fs::exists(source / c.folder.front())) << c.what << ": the folder stays as it was";
        EXPECT_EQ(RunTermctl({ "sdcard" }).out, c.printed) << c.what;
    }
    EXPECT_FALSE(fs::exists(m_device.Host(".device/sdcard.new"))) << "nothing is left aside";
}

TEST_F(TermctlCard, TheSlotHoldsOneCardUntilItIsTakenOut)
{
    m_folder.WriteFile("first/Map/old.dat", "old");
    m_folder.WriteFile("second/Map/new.dat", "new");
    ASSERT_EQ(RunTermctl({ "sdcard", "insert", m_folder.Host("first").string() }).exit_code, 0);
    ASSERT_EQ(RunTermctl({ "sdcard", "insert", m_folder.Host("second").string() }).exit_code, 0);
    EXPECT_EQ(CardFiles(), std::vector<std::string> { "kaTrip/VXRoad/Map/new.dat" }) << "the first card came out";

    ASSERT_EQ(RunTermctl({ "sdcard", "remove" }).exit_code, 0);
    EXPECT_FALSE(fs::exists(m_device.Host("SDMMC")));
    TermctlResult empty = RunTermctl({ "sdcard" });
    EXPECT_EQ(empty.exit_code, 1);
    EXPECT_NE(empty.err.find("no card in the slot"), std::string::npos) << empty.err;
    EXPECT_EQ(RunTermctl({ "sdcard", "remove" }).exit_code, 0) << "an empty slot stays empty";

    TermctlResult missing = RunTermctl({ "sdcard", "insert", m_folder.Host("third").string() });
    EXPECT_EQ(missing.exit_code, 3);
    EXPECT_NE(missing.err.find("is not a folder"), std::string::npos) << missing.err;
}

}

/*
 * Three tests sweep an injected fault through the safe copy, the backup pass and the SD card
 * update at start-up. AtEveryPoint numbers the runs; each run builds its own device, arms the
 * fault with Inject, does the work and compares FileFaults::Count with the point to learn whether
 * the fault's turn came. The count is read before Reset, and Reset comes before the next start is
 * played, so that start meets no fault. ExpectOnlyWholeFiles then judges the whole of
 * ResidentFlash.
 */
#include "NavigationDevice.h"
#include "datacache/BackupPass.h"
#include "datacache/BootScenario.h"
#include "datacache/SafeCopy.h"
#include "platform/files/FileFaults.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

// A fault at every file operation of a piece of work: the operation fails
// once, or the power goes there. After the next start's clean-up, every
// file in flash holds its old content or its new one, never a part, and no
// leftover stays.

namespace {

using namespace launcher::datacache;

using Files = std::map<std::string, std::string>;
// Takes the place of a content when the file is absent, so one set can allow both; no fixture file
// may hold this very text.
constexpr const char* kMissing = "<missing>";

enum class Fault { FailOnce, PowerLoss };

struct Allowed {
    std::string file;
    std::set<std::string> contents; // kMissing for "not there"
};

void Inject(Fault fault, std::uint64_t point)
{
    if (fault == Fault::PowerLoss)
        ce::FileFaults::PowerLossAt(point);
    else
        ce::FileFaults::FailOperation(point);
}

const char* Name(Fault fault)
{
    return fault == Fault::PowerLoss ? "power loss" : "failure";
}

// A content as a failure message shows it: short ones whole, long ones by
// their start and size.
std::string Shown(const std::string& content)
{
    if (content.size() <= 40)
        return "[" + content + "]";
    return "[" + content.substr(0, 20) + "...] (" + std::to_string(content.size()) + " bytes)";
}

// Checks flash against the allowed contents; any file not listed is a
// leftover.
void ExpectOnlyWholeFiles(const NavigationDevice& device, const std::vector<Allowed>& allowed, const std::string& where)
{
    // A copy to strike files off: what is left after the loop was not allowed for, such as an
    // a.dat.old beside a.dat.
    Files flash = device.Files("ResidentFlash");
    for (const Allowed& entry : allowed) {
        auto found = flash.find(entry.file);
        std::string content = found == flash.end() ? kMissing : found->second;
        EXPECT_TRUE(entry.contents.count(content)) << where << ": " << entry.file << " holds " << Shown(content);
        // Struck off even when the content was wrong, so that a bad file is reported once and not
        // again as a leftover.
        if (found != flash.end())
            flash.erase(found);
    }
    for (const auto& [file, content] : flash)
        ADD_FAILURE() << where << ": leftover " << file << " " << Shown(content);
}

// Runs `work` with a fault at operation 1, 2, ... until the work runs to
// its end before the fault's turn comes.
void AtEveryPoint(const std::function<void(Fault, std::uint64_t, bool& reached_end)>& work)
{
    for (Fault fault : { Fault::FailOnce, Fault::PowerLoss }) {
        // With work of three operations, points 1 to 3 each hit one, and point 4 runs through
        // without a fault and ends the sweep, so the undisturbed result is checked as well. The
        // bound only stops work that never reports its end.
        for (std::uint64_t point = 1; point < 1000; ++point) {
            bool reached_end = false;
            work(fault, point, reached_end);
            if (reached_end)
                break;
        }
    }
}

// Old and new differ in both letter and length, so a cut-off copy matches neither. A replaced file
// must hold one of the two; a created one may also be missing.
TEST(PowerLoss, TheSafeCopyNeverLeavesAPartOfAFile)
{
    for (bool existing : { true, false }) {
        // Copies keep the read-only attribute, and so do the leftovers.
        for (bool read_only : { false, true }) {
            AtEveryPoint([&](Fault fault, std::uint64_t point, bool& reached_end) {
                NavigationDevice device;
                device.WriteFile("kaTrip/VXRoad/Map/a.dat", std::string(100'000, 'N'));
                device.SetReadOnly("kaTrip/VXRoad/Map/a.dat", read_only);
                device.MakeFolder("ResidentFlash/VXRoad/Map");
                if (existing) {
                    device.WriteFile("ResidentFlash/VXRoad/Map/a.dat", std::string(50'000, 'O'));
                    device.SetReadOnly("ResidentFlash/VXRoad/Map/a.dat", read_only);
                }

                Inject(fault, point);
                SafeCopyFile(u"\\kaTrip\\VXRoad\\Map\\a.dat", u"\\ResidentFlash\\VXRoad\\Map\\a.dat");
                reached_end = point > ce::FileFaults::Count();
                ce::FileFaults::Reset();

                // Stands for the next start. Without it a copy cut short could rightly leave an
                // .old or .new file, which the check would report.
                CleanUpFlashLeftovers();
                std::string where = std::string(existing ? "replacing" : "creating")
                    + (read_only ? " read-only, " : ", ") + Name(fault) + " at " + std::to_string(point);
                ExpectOnlyWholeFiles(device,
                    { { "VXRoad/Map/a.dat",
                        { existing ? std::string(50'000, 'O') : kMissing, std::string(100'000, 'N') } } },
                    where);
            });
        }
    }
}

// The first start sets up the memory disk, the files change there, and the backup brings the
// changes to flash under the fault.
TEST(PowerLoss, TheBackupPassLeavesFlashWithOldOrNewFiles)
{
    AtEveryPoint([](Fault fault, std::uint64_t point, bool& reached_end) {
        NavigationDevice device;
        device.WriteFile("ResidentFlash/VXRoad/Config/setup.ini", "setup");
        device.WriteFile("ResidentFlash/VXRoad/User/route.dat", "route v1");
        device.WriteFile("ResidentFlash/VXRoad/User/pos.dat", "position");
        device.WriteFile("ResidentFlash/VXRoad/User/IsLock.tmp", "lock");
        device.WriteFile("ResidentFlash/VXRoad/Map/SDI/SdiFull.dat", "full v1");
        device.WriteFile("ResidentFlash/VXRoad/Map/SDI/TSdiPart.dat", "part v1");
        device.WriteFile("ResidentFlash/VXRoad/Map/SDI/TSdiPartIdx.dat", "index v1");
        // Both versions of route.dat are eight bytes long, so their size cannot show the change;
        // the two write times, 1'600'000'000 in flash and 1'700'000'000 on the memory disk, do.
        device.SetWriteTime("ResidentFlash/VXRoad/User/route.dat", 1'600'000'000);
        // The same inventory goes to DoBackup later, so it must be taken before the files change.
        FileInventory boot_inventory;
        UseMemoryDisk(boot_inventory);

        // What the navigation program did meanwhile.
        device.WriteFile("kaTrip/VXRoad/User/route.dat", "route v2");
        device.SetWriteTime("kaTrip/VXRoad/User/route.dat", 1'700'000'000);
        device.WriteFile("kaTrip/VXRoad/User/new.dat", "new");
        std::filesystem::remove(device.Host("kaTrip/VXRoad/Config/setup.ini"));
        for (const char* map : { "SdiFull.dat", "TSdiPart.dat", "TSdiPartIdx.dat" })
            device.WriteFile(std::string("kaTrip/VXRoad/Map/SDI/") + map, std::string(map) + " v2");

        // Armed only now, so the start above ran undisturbed and the points fall on the backup's
        // own operations.
        Inject(fault, point);
        DoBackup(boot_inventory);
        reached_end = point > ce::FileFaults::Count();
        ce::FileFaults::Reset();

        // The next start: the memory disk is empty again.
        std::filesystem::remove_all(device.Host("kaTrip"));
        FileInventory next_inventory;
        UseMemoryDisk(next_inventory);

        // pos.dat was neither changed nor removed, so just its one content is allowed. IsLock.tmp
        // may vanish although the test leaves it alone. The three SDI files are judged one by one,
        // so a mix of v1 and v2 passes.
        ExpectOnlyWholeFiles(device,
            {
                { "VXRoad/Config/setup.ini", { "setup", kMissing } },
                { "VXRoad/User/route.dat", { "route v1", "route v2" } },
                { "VXRoad/User/new.dat", { kMissing, "new" } },
                { "VXRoad/User/pos.dat", { "position" } },
                { "VXRoad/User/IsLock.tmp", { "lock", kMissing } },
                { "VXRoad/Map/SDI/SdiFull.dat", { "full v1", "SdiFull.dat v2" } },
                { "VXRoad/Map/SDI/TSdiPart.dat", { "part v1", "TSdiPart.dat v2" } },
                { "VXRoad/Map/SDI/TSdiPartIdx.dat", { "index v1", "TSdiPartIdx.dat v2" } },
            },
            std::string(Name(fault)) + " at " + std::to_string(point));
    });
}

// Here the fault strikes the start itself, not work before it. Old contents are not allowed at the
// end: whatever the first start failed to bring over, the second must finish from the card, so the
// card's data may not go before flash has it.
TEST(PowerLoss, TheSdCardUpdateEndsWithTheNewDataAtTheNextStart)
{
    AtEveryPoint([](Fault fault, std::uint64_t point, bool& reached_end) {
        NavigationDevice device;
        device.WriteFile("ResidentFlash/VXRoad/Map/a.dat", "old a");
        device.WriteFile("ResidentFlash/VXRoad/Map/b.dat", "old b");
        device.WriteFile("ResidentFlash/VXRoad/User/mine.dat", "mine");
        device.WriteFile("SDMMC/kaTrip/VXRoad/Map/a.dat", std::string(20'000, 'a'));
        device.WriteFile("SDMMC/kaTrip/VXRoad/Map/b.dat", std::string(20'000, 'b'));
        device.WriteFile("SDMMC/kaTrip/VXRoad/Map/c.dat", "new c");

        FileInventory inventory;
        Inject(fault, point);
        UseMemoryDisk(inventory);
        reached_end = point > ce::FileFaults::Count();
        ce::FileFaults::Reset();

        std::filesystem::remove_all(device.Host("kaTrip"));
        FileInventory next_inventory;
        UseMemoryDisk(next_inventory);

        std::string where = std::string(Name(fault)) + " at " + std::to_string(point);
        ExpectOnlyWholeFiles(device,
            {
                { "VXRoad/Map/a.dat", { std::string(20'000, 'a') } },
                { "VXRoad/Map/b.dat", { std::string(20'000, 'b') } },
                { "VXRoad/Map/c.dat", { "new c" } },
                { "VXRoad/User/mine.dat", { "mine" } },
            },
            where);
        EXPECT_EQ(device.Files("SDMMC/kaTrip"), Files {}) << where << ": the card's data is gone once flash has it";
    });
}

}

// Timings of the navigation data cache:
//  - the boot copy of a 2,000-file, 200 MB tree against `cp -r` of the same
//    tree in the same run (target: at most 1.1 times as long);
//  - a backup pass without change and with 1% of the files changed, over
//    10,000 and 20,000 files, taking turns (target: the larger pass at most
//    2.3 times the smaller).
// Usage: datacache_bench [repetitions]

#include "datacache/BackupPass.h"
#include "datacache/TreeOperations.h"
#include "platform/core/DeviceRoot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using namespace launcher::datacache;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void WriteBytes(const fs::path& path, std::size_t size, char fill)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    std::string block(std::min<std::size_t>(size, 1 << 16), fill);
    for (std::size_t left = size; left > 0;) {
        std::size_t chunk = std::min(left, block.size());
        out.write(block.data(), static_cast<std::streamsize>(chunk));
        left -= chunk;
    }
}

// files in folders of 100, spread over a few levels like map data.
void MakeTree(const fs::path& top, int files, std::size_t file_size)
{
    for (int i = 0; i < files; ++i) {
        fs::path folder = top / ("Map" + std::to_string(i / 1000)) / ("Part" + std::to_string(i / 100 % 10));
        WriteBytes(folder / ("tile" + std::to_string(i) + ".dat"), file_size, static_cast<char>('a' + i % 26));
    }
}

bool RunCommand(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SyncAll()
{
    RunCommand({ "sync" });
}

void BootCopy(const fs::path& root, int repetitions)
{
    fs::path flash = root / "ResidentFlash" / "VXRoad";
    MakeTree(flash, 2000, 100 * 1024);
    std::vector<double> ours;
    std::vector<double> reference;
    for (int run = 0; run < repetitions; ++run) {
        fs::remove_all(root / "kaTrip");
        fs::remove_all(root / "reference");
        fs::create_directories(root / "kaTrip");
        // Each run in the other order, so that neither side always comes
        // first after the write-back.
        auto time_ours = [&] {
            SyncAll();
            auto start = Clock::now();
            XCopy(u"\\Residentflash\\VXRoad", u"\\kaTrip\\VXRoad");
            ours.push_back(Seconds(Clock::now() - start));
        };
        auto time_reference = [&] {
            SyncAll();
            auto start = Clock::now();
            RunCommand({ "cp", "-r", flash.string(), (root / "reference").string() });
            reference.push_back(Seconds(Clock::now() - start));
        };
        if (run % 2 == 0) {
            time_ours();
            time_reference();
        } else {
            time_reference();
            time_ours();
        }
    }
    double ours_median = Median(ours);
    double reference_median = Median(reference);
    std::printf("boot copy, 2000 files, 200 MB: XCopy %.3f s, cp -r %.3f s, ratio %.2f (target <= 1.10)\n", ours_median,
        reference_median, ours_median / reference_median);
    fs::remove_all(root / "kaTrip");
    fs::remove_all(root / "reference");
    fs::remove_all(root / "ResidentFlash");
}

struct PassTimes {
    double unchanged { 0 };
    double changed { 0 };
};

// A memory disk and flash holding the same tree of small files, on a device
// root of their own, with the boot inventory of the memory disk. Trees of
// two sizes take turns, so that both see the same machine.
class PassTree {
public:
    PassTree(fs::path root, int files)
        : m_root(std::move(root))
        , m_files(files)
    {
        Use();
        MakeTree(m_root / "kaTrip" / "VXRoad", files, 1024);
        fs::create_directories(m_root / "ResidentFlash");
        XCopy(u"\\kaTrip\\VXRoad", u"\\ResidentFlash\\VXRoad");
        GatherFileInfo(m_inventory, u"\\kaTrip");
    }

    ~PassTree() { fs::remove_all(m_root); }
    PassTree(const PassTree&) = delete;
    PassTree& operator=(const PassTree&) = delete;

    // A pass without change, then one with one file in a hundred changed.
    void TimeRun(int run)
    {
        Use();
        auto start = Clock::now();
        DoBackup(m_inventory);
        m_unchanged.push_back(Seconds(Clock::now() - start));

        fs::path memory = m_root / "kaTrip" / "VXRoad";
        for (int i = run; i < m_files; i += 100) {
            fs::path file = memory / ("Map" + std::to_string(i / 1000)) / ("Part" + std::to_string(i / 100 % 10))
                / ("tile" + std::to_string(i) + ".dat");
            WriteBytes(file, 1024 + static_cast<std::size_t>(run) + 1, 'z');
        }
        start = Clock::now();
        DoBackup(m_inventory);
        m_changed.push_back(Seconds(Clock::now() - start));
        if (m_inventory.failureCount() != 0)
            std::printf("  (%d copies failed)\n", m_inventory.failureCount());
    }

    PassTimes Medians() const { return { Median(m_unchanged), Median(m_changed) }; }

private:
    void Use() const { ce::DeviceRoot::Set(m_root.string()); }

    fs::path m_root;
    int m_files;
    FileInventory m_inventory;
    std::vector<double> m_unchanged;
    std::vector<double> m_changed;
};

}

int main(int argc, char** argv)
{
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    fs::path root = fs::temp_directory_path() / ("datacache-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    ce::DeviceRoot::Set(root.string());

    BootCopy(root, repetitions);

    PassTimes small;
    PassTimes large;
    {
        PassTree small_tree(root / "small", 10'000);
        PassTree large_tree(root / "large", 20'000);
        for (int run = 0; run < repetitions; ++run) {
            PassTree& first = run % 2 == 0 ? small_tree : large_tree;
            PassTree& second = run % 2 == 0 ? large_tree : small_tree;
            first.TimeRun(run);
            second.TimeRun(run);
        }
        small = small_tree.Medians();
        large = large_tree.Medians();
    }
    std::printf("backup pass without change: 10000 files %.3f s, 20000 files %.3f s, ratio %.2f (target <= 2.30)\n",
        small.unchanged, large.unchanged, large.unchanged / small.unchanged);
    std::printf("backup pass with 1%% changed: 10000 files %.3f s, 20000 files %.3f s, ratio %.2f (target <= 2.30)\n",
        small.changed, large.changed, large.changed / small.changed);

    fs::remove_all(root);
    return 0;
}

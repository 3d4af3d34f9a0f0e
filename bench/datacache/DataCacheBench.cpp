// Timings of the navigation data cache, each run beside its reference taken
// in the same run, so that a busy machine moves both alike:
//  - the boot copy of a 2,000-file, 200 MB tree from flash to the memory
//    disk against `cp -r` of the same tree (goal: at most 0.75 times);
//  - a backup pass without change over 10,000 files against
//    `rsync -a --dry-run` over the same two trees (goal: at most 0.4 times;
//    left out when rsync is not installed);
//  - passes without change and with 1% of the files changed, over 10,000
//    and 20,000 files taking turns (goal: the larger pass at most 2.3 times
//    the smaller).
// Usage: datacache_bench [repetitions]

#include "datacache/BackupPass.h"
#include "datacache/TreeOperations.h"
#include "platform/core/DeviceRoot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace launcher::datacache;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kBootCopyGoal = 0.75;
constexpr double kPassGoal = 0.40;
constexpr double kScalingGoal = 2.30;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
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

fs::path TilePath(const fs::path& top, int i)
{
    return top / ("Map" + std::to_string(i / 1000)) / ("Part" + std::to_string(i / 100 % 10))
        / ("tile" + std::to_string(i) + ".dat");
}

// files in folders of 100, spread over a few levels like map data.
void MakeTree(const fs::path& top, int files, std::size_t file_size)
{
    for (int i = 0; i < files; ++i)
        WriteBytes(TilePath(top, i), file_size, static_cast<char>('a' + i % 26));
}

// Runs a command with its output thrown away; true when it exits with 0.
bool RunCommand(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SyncAll()
{
    RunCommand({ "sync" });
}

// Runs our side and the reference in turn, the one that goes first
// changing with each run, so that neither always meets the machine in the same
// state.
void TakeTurns(int run, const std::function<void()>& ours, const std::function<void()>& reference)
{
    if (run % 2 == 0) {
        ours();
        reference();
    } else {
        reference();
        ours();
    }
}

void PrintMedians(const char* what, const char* ours_name, const std::vector<double>& ours, const char* reference_name,
    const std::vector<double>& reference, double goal)
{
    double ours_median = Median(ours);
    double reference_median = Median(reference);
    double ratio = reference_median > 0 ? ours_median / reference_median : 0;
    std::printf("%s: %s %.3f s, %s %.3f s, ratio %.2f (goal <= %.2f)%s\n", what, ours_name, ours_median, reference_name,
        reference_median, ratio, goal, ratio <= goal ? "" : "  -- goal missed");
}

void BootCopy(const fs::path& root, int repetitions)
{
    fs::path flash = root / "ResidentFlash" / "VXRoad";
    MakeTree(flash, 2000, 100 * 1024);
    std::vector<double> ours;
    std::vector<double> reference;
    std::printf("boot copy, 2000 files, 200 MB, flash to memory disk, against cp -r:\n");
    for (int run = 0; run < repetitions; ++run) {
        fs::remove_all(root / "kaTrip");
        fs::remove_all(root / "reference");
        fs::create_directories(root / "kaTrip");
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
        TakeTurns(run, time_ours, time_reference);
        std::printf("  run %d: XCopy %.3f s, cp -r %.3f s, ratio %.2f\n", run + 1, ours.back(), reference.back(),
            ours.back() / reference.back());
    }
    PrintMedians("boot copy medians", "XCopy", ours, "cp -r", reference, kBootCopyGoal);
    fs::remove_all(root / "kaTrip");
    fs::remove_all(root / "reference");
    fs::remove_all(root / "ResidentFlash");
}

// A memory disk and flash holding the same tree of small files, on a device
// root of their own, with the boot inventory of the memory disk.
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

    double TimeUnchanged()
    {
        Use();
        auto start = Clock::now();
        DoBackup(m_inventory);
        double seconds = Seconds(Clock::now() - start);
        m_unchanged.push_back(seconds);
        return seconds;
    }

    // What rsync would do to bring flash in line with the memory disk,
    // found out without doing it.
    double TimeRsync()
    {
        auto start = Clock::now();
        RunCommand({ "rsync", "-a", "--dry-run", (m_root / "kaTrip" / "VXRoad").string() + "/",
            (m_root / "ResidentFlash" / "VXRoad").string() + "/" });
        return Seconds(Clock::now() - start);
    }

    // A pass with one file in a hundred changed.
    double TimeChanged(int run)
    {
        Use();
        fs::path memory = m_root / "kaTrip" / "VXRoad";
        for (int i = run; i < m_files; i += 100)
            WriteBytes(TilePath(memory, i), 1024 + static_cast<std::size_t>(run) + 1, 'z');
        auto start = Clock::now();
        DoBackup(m_inventory);
        double seconds = Seconds(Clock::now() - start);
        m_changed.push_back(seconds);
        if (m_inventory.failureCount() != 0)
            std::printf("  (%d copies failed)\n", m_inventory.failureCount());
        return seconds;
    }

    const std::vector<double>& unchanged() const { return m_unchanged; }
    const std::vector<double>& changed() const { return m_changed; }

private:
    void Use() const { ce::DeviceRoot::Set(m_root.string()); }

    fs::path m_root;
    int m_files;
    FileInventory m_inventory;
    std::vector<double> m_unchanged;
    std::vector<double> m_changed;
};

void BackupPasses(const fs::path& root, int repetitions)
{
    bool have_rsync = RunCommand({ "rsync", "--version" });
    PassTree small_tree(root / "small", 10'000);
    PassTree large_tree(root / "large", 20'000);
    std::vector<double> rsync;
    std::printf("backup pass without change, 10000 files, against rsync -a --dry-run%s:\n",
        have_rsync ? "" : " (rsync is not installed: no reference)");
    for (int run = 0; run < repetitions; ++run) {
        // The trees of both sizes take turns too, so that both see the same
        // machine.
        PassTree& first = run % 2 == 0 ? small_tree : large_tree;
        PassTree& second = run % 2 == 0 ? large_tree : small_tree;
        double ours = 0;
        auto time_ours = [&] { ours = small_tree.TimeUnchanged(); };
        auto time_rsync = [&] {
            if (have_rsync)
                rsync.push_back(small_tree.TimeRsync());
        };
        if (&first == &small_tree) {
            TakeTurns(run, time_ours, time_rsync);
            large_tree.TimeUnchanged();
        } else {
            large_tree.TimeUnchanged();
            TakeTurns(run, time_ours, time_rsync);
        }
        first.TimeChanged(run);
        second.TimeChanged(run);
        if (have_rsync)
            std::printf(
                "  run %d: pass %.3f s, rsync %.3f s, ratio %.2f;", run + 1, ours, rsync.back(), ours / rsync.back());
        else
            std::printf("  run %d: pass %.3f s;", run + 1, ours);
        std::printf(" 20000 files without change %.3f s (%.2f times), with 1%% changed %.3f s against %.3f s (%.2f "
                    "times)\n",
            large_tree.unchanged().back(), large_tree.unchanged().back() / ours, large_tree.changed().back(),
            small_tree.changed().back(), large_tree.changed().back() / small_tree.changed().back());
    }
    if (have_rsync)
        PrintMedians("backup pass medians", "pass", small_tree.unchanged(), "rsync -a --dry-run", rsync, kPassGoal);
    PrintMedians("pass without change, 20000 against 10000 files", "20000", large_tree.unchanged(), "10000",
        small_tree.unchanged(), kScalingGoal);
    PrintMedians("pass with 1% changed, 20000 against 10000 files", "20000", large_tree.changed(), "10000",
        small_tree.changed(), kScalingGoal);
}

}

int main(int argc, char** argv)
{
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    fs::path root = fs::temp_directory_path() / ("datacache-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    ce::DeviceRoot::Set(root.string());
    std::printf("load average at the start: %s\n", LoadAverage().c_str());

    BootCopy(root, repetitions);
    BackupPasses(root, repetitions);

    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    fs::remove_all(root);
    return 0;
}

#include "FlashFiles.h"
#include "ProcessProbe.h"
#include "Terminal.h"

#include "platform/window/WindowApi.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

// The power goes at random moments while the launcher takes new map data
// from the SD card, fills the memory disk, rewrites its configuration,
// saves its state and backs the memory disk up to flash. Each time the
// launcher is killed outright (SIGKILL), the memory disk (RAM) is emptied
// and the launcher started again. After each loss and each start, every
// file in flash holds its old or its new content, and every start shows
// the home screen and answers.
//
// POWER_LOSS_KILLS (20 when unset, 5 under AddressSanitizer, where every
// program is slow) and POWER_LOSS_SEED (random when unset) choose the run;
// the seed is printed so that a run can be repeated.

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::ChildProcess;
using testing_support::Expected;
using testing_support::Fingerprint;
using testing_support::IsLeftover;
using testing_support::OpenFiles;
using testing_support::Pattern;
using testing_support::SameRegion;
using testing_support::Slurp;
using testing_support::Spit;
using testing_support::Spoilt;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultKills = 5;
#else
constexpr int kDefaultKills = 20;
#endif

constexpr const char* kFlashData = "ResidentFlash/VXRoad";
constexpr const char* kLauncherFolder = "ResidentFlash/Quilmet/Launcher";
constexpr const char* kConfig = "ResidentFlash/Quilmet/Launcher/config.ini";
constexpr const char* kItems = "ResidentFlash/Quilmet/Launcher/launcher.dat";
constexpr const char* kState = "ResidentFlash/Quilmet/Launcher/state.dat";
constexpr const char* kSdFolder = "SDMMC/kaTrip";
constexpr const char* kMemoryDisk = "kaTrip";

// Map files large enough that a copy of them takes a while: the SD update,
// the memory-disk copy and the backup pass spend most of their time on
// them.
constexpr int kMapFiles = 8;
constexpr std::size_t kMapFileSize = 4u << 20;
// Notes in config.ini that make loading and rewriting it take a while.
constexpr int kNoteKeys = 400;
constexpr int kNoteLines = 100;
// Values in the registry, which the launcher reads whole at every access.
constexpr int kJournalEntries = 2000;
// WM_POWER_MODE_CHANGE with lParam 1000 saves the state; a run of them
// keeps the launcher saving.
constexpr int kStateSaves = 3000;
constexpr auto kOneSave = std::chrono::milliseconds(1);
// A start watched on a busy host may show an operation only briefly.
constexpr auto kShortestWindow = std::chrono::milliseconds(10);

enum class Operation { SdUpdate, MemoryDiskCopy, ConfigurationRewrite, SaveState, BackupPass };
constexpr Operation kOperations[] = { Operation::SdUpdate, Operation::MemoryDiskCopy, Operation::ConfigurationRewrite,
    Operation::SaveState, Operation::BackupPass };

const char* NameOf(Operation operation)
{
    switch (operation) {
    case Operation::SdUpdate:
        return "SD update";
    case Operation::MemoryDiskCopy:
        return "memory-disk copy";
    case Operation::ConfigurationRewrite:
        return "configuration rewrite";
    case Operation::SaveState:
        return "SaveState";
    case Operation::BackupPass:
        return "backup pass";
    }
    return "";
}
constexpr const char* kElsewhere = "elsewhere";

class PowerLoss : public testing_support::TerminalScenario {
protected:
    PowerLoss()
    {
        const char* kills = std::getenv("POWER_LOSS_KILLS");
        m_kills = kills ? std::atoi(kills) : kDefaultKills;
        const char* seed = std::getenv("POWER_LOSS_SEED");
        m_seed = seed ? std::strtoull(seed, nullptr, 10) : std::random_device {}();
        m_random.seed(m_seed);
    }

    std::filesystem::path At(const std::string& relative) const { return m_device.Host(relative); }

    // Big map files in flash, and notes in config.ini.
    void EnlargeTheData()
    {
        for (int i = 0; i < kMapFiles; ++i)
            Spit(At(MapFile(i)), Pattern(0x1000 + i, kMapFileSize));
        std::string notes = "\r\n[notes]\r\n";
        for (int key = 0; key < kNoteKeys; ++key) {
            for (int line = 0; line < kNoteLines; ++line)
                notes += "; service note " + std::to_string(key) + "." + std::to_string(line)
                    + ": nothing to report on this line of the log\r\n";
            notes += "note" + std::to_string(key) + "=kept\r\n";
        }
        Spit(At(kConfig), Slurp(At(kConfig)) + notes);
        // A registry that has grown over the years: every state save reads
        // it while the state file is open.
        std::string journal = "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quilmet\\Journal]\r\n";
        for (int entry = 0; entry < kJournalEntries; ++entry)
            journal
                += "\"Entry" + std::to_string(entry) + "\"=\"trip " + std::to_string(entry) + " ended normally\"\r\n";
        Spit(At(".device/registry.txt"), Slurp(At(".device/registry.txt")) + journal);
    }

    static std::string MapFile(int i) { return std::string(kFlashData) + "/Map/Part" + std::to_string(i) + ".dat"; }

    // Every protected file as it is now, unchanged.
    Expected AsTheyAre() const
    {
        Expected expected;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(At(kFlashData))) {
            if (entry.is_regular_file() && !IsLeftover(entry.path().filename().string()))
                expected[std::filesystem::relative(entry.path(), m_device.root()).string()].contents.insert(
                    Fingerprint(Slurp(entry.path())));
        }
        for (const char* file : { kConfig, kItems, kState })
            expected[file].contents.insert(Fingerprint(Slurp(At(file))));
        return expected;
    }

    // Failures of the files against what they may hold. Right after a loss
    // a file that the backup pass was replacing may stand under its ".old"
    // name, and leftovers of the safe copy may lie beside the files: the
    // next start puts the one back and clears the others.
    std::vector<std::string> Check(const Expected& expected, bool after_loss) const
    {
        std::vector<std::string> failures;
        for (const auto& [file, allowed] : expected) {
            if (std::filesystem::exists(At(file))) {
                if (!allowed.contents.contains(Fingerprint(Slurp(At(file)))))
                    failures.push_back(file + " holds neither its old nor its new content");
            } else if (!allowed.may_be_missing
                && !(after_loss && std::filesystem::exists(At(file + ".old"))
                    && allowed.contents.contains(Fingerprint(Slurp(At(file + ".old")))))) {
                failures.push_back(file + " is missing");
            }
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(At(kFlashData))) {
            std::string file = std::filesystem::relative(entry.path(), m_device.root()).string();
            if (!entry.is_regular_file() || expected.contains(file))
                continue;
            if (!after_loss || !IsLeftover(file))
                failures.push_back(file + " should not be there");
        }
        if (!after_loss) {
            for (const auto& entry : std::filesystem::directory_iterator(At(kLauncherFolder))) {
                std::string name = entry.path().filename().string();
                if (entry.is_regular_file() && !name.ends_with(".ini") && !name.ends_with(".dat"))
                    failures.push_back(std::string(kLauncherFolder) + "/" + name + " is left over");
            }
        }
        // The registry is rewritten by every volume change.
        for (const std::vector<std::string>& value :
            { std::vector<std::string> { "HKLM", "\\SOFTWARE\\VXRoad", "User Dir" },
                { "HKCU", "ControlPanel\\Volume", "BakVol" } }) {
            std::vector<std::string> arguments { "reg", "get" };
            arguments.insert(arguments.end(), value.begin(), value.end());
            if (Termctl(arguments).exit_code != 0)
                failures.push_back("the registry lost " + value[1] + " " + value[2]);
        }
        return failures;
    }

    // The power is gone: the memory disk with it, and every other program.
    void AfterTheLoss()
    {
        std::filesystem::remove_all(At(kMemoryDisk));
        std::istringstream programs(Termctl({ "ps" }).out);
        for (std::string line; std::getline(programs, line);) {
            long id = std::strtol(line.c_str(), nullptr, 10);
            if (id > 0)
                kill(static_cast<pid_t>(id), SIGKILL);
        }
    }

    std::size_t LogSize() const
    {
        std::error_code error;
        std::uintmax_t size = std::filesystem::file_size(At(".device/debug.log"), error);
        return error ? 0 : static_cast<std::size_t>(size);
    }

    std::string LogSince(std::size_t log_from) const
    {
        std::ifstream in(At(".device/debug.log"), std::ios::binary);
        if (!in.seekg(static_cast<std::streamoff>(log_from)))
            return {};
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // What the launcher is doing, from its debug log since `log_from` and
    // the files it holds open.
    const char* Doing(pid_t pid, std::size_t log_from, bool sd_data) const
    {
        std::string log = LogSince(log_from);
        std::size_t backup = log.rfind("Ready to Backup");
        if (backup != std::string::npos && log.find("DoBackup Succ[", backup) == std::string::npos)
            return NameOf(Operation::BackupPass);
        for (const std::string& file : OpenFiles(pid)) {
            if (file.ends_with("/state.dat"))
                return NameOf(Operation::SaveState);
            if (file.find(kLauncherFolder) != std::string::npos
                && (file.ends_with("/config.ini") || file.ends_with("/launcher.dat") || file.ends_with(".TMP")))
                return NameOf(Operation::ConfigurationRewrite);
        }
        // The rewrite writes each file under a temporary name first.
        for (const auto& entry : std::filesystem::directory_iterator(At(kLauncherFolder))) {
            if (entry.path().extension() == ".TMP")
                return NameOf(Operation::ConfigurationRewrite);
        }
        if (log.find("StoreMem(") != std::string::npos && log.find("'UseMemoryDisk'") == std::string::npos && sd_data)
            return NameOf(Operation::SdUpdate);
        if (log.find("'UseMemoryDisk'") != std::string::npos && log.find("XCopy Time[") == std::string::npos)
            return NameOf(Operation::MemoryDiskCopy);
        return kElsewhere;
    }

    // Stops the process where it is, notes what it was doing, and kills it.
    const char* PowerOff(pid_t pid, std::size_t log_from, bool sd_data)
    {
        kill(pid, SIGSTOP);
        for (int i = 0; i < 1000; ++i) {
            std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
            std::size_t paren = stat.rfind(')');
            if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'T')
                break;
            std::this_thread::sleep_for(100us);
        }
        const char* doing = Doing(pid, log_from, sd_data);
        kill(pid, SIGKILL);
        return doing;
    }

    // Waits until the launcher begins the operation, lets it run for a
    // random part of its usual length, and cuts the power.
    const char* KillDuring(pid_t pid, Operation operation, std::size_t log_from, bool sd_data, Clock::duration length)
    {
        Clock::time_point until = Clock::now() + 20s;
        while (Clock::now() < until && Doing(pid, log_from, sd_data) != std::string(NameOf(operation)))
            std::this_thread::sleep_for(100us);
        std::uniform_int_distribution<long long> pick(
            0, std::chrono::duration_cast<std::chrono::microseconds>(length).count());
        std::this_thread::sleep_for(std::chrono::microseconds(pick(m_random)));
        return PowerOff(pid, log_from, sd_data);
    }

    std::vector<std::string> LauncherCommand() const
    {
        std::ostringstream scale;
        scale << kTimeScale;
        return { LAUNCHER_PATH, "--root", m_device.root().string(), "--time-scale", scale.str() };
    }

    // When, after the launch, each start-up operation runs: watched on one
    // start, from the debug log and the open files.
    using Windows = std::map<std::string, std::pair<Clock::duration, Clock::duration>>;
    Windows WatchAStart(bool sd_data)
    {
        Windows seen;
        std::size_t log_from = LogSize();
        Clock::time_point launched = Clock::now();
        ChildProcess start(LauncherCommand(), At(".device/launcher.out").string());
        while (Clock::now() - launched < 20s && start.Wait(0) == -1) {
            std::string doing = Doing(start.pid(), log_from, sd_data);
            Clock::duration at = Clock::now() - launched;
            auto [window, first] = seen.try_emplace(doing, at, at);
            window->second.second = at;
            if (doing == kElsewhere && seen.contains(NameOf(Operation::ConfigurationRewrite)))
                break;
        }
        start.Kill();
        AfterTheLoss();
        return seen;
    }

    // Of two starts watched, each operation's longer run counts: the kills
    // fall within its length after it begins.
    static void Widen(Windows& windows, const Windows& more)
    {
        for (const auto& [doing, window] : more) {
            auto [known, added] = windows.try_emplace(doing, window);
            if (window.second - window.first > known->second.second - known->second.first)
                known->second = window;
        }
    }

    void ExpectTheHomeScreen()
    {
        EXPECT_TRUE(WaitFor([&] { return bool(SameRegion(Screen(), m_home, { 0, 0, 800, 400 })); }));
    }

    int m_kills { 20 };
    std::uint64_t m_seed { 0 };
    std::mt19937_64 m_random;
    ce::DecodedImage m_home;
    Clock::duration m_backup_pass {};
};

TEST_F(PowerLoss, EveryLossLeavesEachFileOldOrNewAndEveryRestartShowsTheHomeScreen)
{
    std::cout << "power loss: " << m_kills << " kills, seed " << m_seed << " (POWER_LOSS_SEED=" << m_seed
              << " repeats the run)" << std::endl;
    EnlargeTheData();
    // The first start rewrites both configuration files in the launcher's
    // layout; a spoilt copy of that is what each rewrite starts from.
    StartLauncher();
    ASSERT_EQ(StopLauncher(SIGTERM), 0);
    AfterTheLoss();
    const std::string config = Slurp(At(kConfig));
    const std::string items = Slurp(At(kItems));
    ASSERT_NE(Spoilt(config), config);
    ASSERT_NE(Spoilt(items), items);
    m_home = HomeScreen(0, false);

    // When the start-up operations run, with map data on the SD card and
    // without.
    auto MakeSdData = [&](std::uint64_t key) {
        std::map<std::string, std::string> update;
        for (int i = 0; i < kMapFiles; ++i)
            update[MapFile(i)] = Pattern(key * 64 + i, kMapFileSize);
        update[std::string(kFlashData) + "/Map/Extra" + std::to_string(key % 3) + ".dat"]
            = Pattern(key * 64 + 63, 1u << 20);
        for (const auto& [file, bytes] : update)
            Spit(At(std::string(kSdFolder) + "/" + file.substr(std::string("ResidentFlash/").size())), bytes);
        return update;
    };
    MakeSdData(1);
    auto with_sd = WatchAStart(true);
    MakeSdData(2);
    Widen(with_sd, WatchAStart(true));
    Spit(At(kConfig), Spoilt(config));
    Spit(At(kItems), Spoilt(items));
    auto without_sd = WatchAStart(false);
    Spit(At(kConfig), Spoilt(config));
    Spit(At(kItems), Spoilt(items));
    Widen(without_sd, WatchAStart(false));
    ASSERT_TRUE(with_sd.contains(NameOf(Operation::SdUpdate)));
    ASSERT_TRUE(without_sd.contains(NameOf(Operation::MemoryDiskCopy)));
    ASSERT_TRUE(without_sd.contains(NameOf(Operation::ConfigurationRewrite)));
    for (auto [watched, sd] : { std::pair { &with_sd, "with" }, { &without_sd, "without" } }) {
        for (const auto& [doing, window] : *watched) {
            std::cout << "power loss: a start " << sd << " SD data: " << doing << " from "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(window.first).count() << " to "
                      << std::chrono::duration_cast<std::chrono::milliseconds>(window.second).count() << " ms"
                      << std::endl;
        }
    }
    StartLauncher();
    ASSERT_EQ(Slurp(At(kConfig)), config);
    ASSERT_EQ(Slurp(At(kItems)), items);

    std::map<std::string, int> landed;
    std::map<std::string, int> aimed;
    for (int cycle = 0; cycle < m_kills; ++cycle) {
        Operation operation = kOperations[cycle % std::size(kOperations)];
        aimed[NameOf(operation)] += 1;
        std::uint64_t key = m_seed * 1000 + static_cast<std::uint64_t>(cycle) + 2;
        if (operation == Operation::SdUpdate || operation == Operation::MemoryDiskCopy
            || operation == Operation::ConfigurationRewrite) {
            // The launcher runs from the last cycle: the power goes while it
            // idles, then comes back with new work for the start.
            kill(launcher().pid(), SIGKILL);
            launcher().Wait(5000);
            AfterTheLoss();
        }
        Expected expected = AsTheyAre();
        Expected after_start = expected;
        const char* doing = kElsewhere;
        SCOPED_TRACE("cycle " + std::to_string(cycle) + ", the power went during the " + NameOf(operation));

        if (operation == Operation::SdUpdate || operation == Operation::MemoryDiskCopy
            || operation == Operation::ConfigurationRewrite) {
            std::pair<Clock::duration, Clock::duration> window;
            if (operation == Operation::SdUpdate) {
                for (const auto& [file, bytes] : MakeSdData(key)) {
                    expected[file].contents.insert(Fingerprint(bytes));
                    expected[file].may_be_missing = !std::filesystem::exists(At(file));
                    after_start[file] = { { Fingerprint(bytes) }, false };
                }
                window = with_sd[NameOf(operation)];
            } else if (operation == Operation::MemoryDiskCopy) {
                window = without_sd[NameOf(operation)];
            } else {
                Spit(At(kConfig), Spoilt(config));
                Spit(At(kItems), Spoilt(items));
                expected[kConfig] = { { Fingerprint(Spoilt(config)), Fingerprint(config) }, false };
                expected[kItems] = { { Fingerprint(Spoilt(items)), Fingerprint(items) }, false };
                window = without_sd[NameOf(operation)];
            }
            std::size_t log_from = LogSize();
            ChildProcess start(LauncherCommand(), At(".device/launcher.out").string());
            doing = KillDuring(start.pid(), operation, log_from, operation == Operation::SdUpdate,
                std::max<Clock::duration>(window.second - window.first, kShortestWindow));
            start.Wait(5000);
        } else if (operation == Operation::SaveState) {
            // A new saved level, then a run of saves; the power goes in the
            // middle of them.
            std::string old_state = Slurp(At(kState));
            int level = 1 + static_cast<int>(key % 10);
            ASSERT_EQ(
                Termctl({ "reg", "set", "HKCU", "ControlPanel\\Volume", "BakVol", "--dword", std::to_string(level) })
                    .exit_code,
                0);
            std::string new_state = old_state;
            new_state[0] = 0;
            for (int i = 0; i < 4; ++i)
                new_state[1 + i] = static_cast<char>(level >> (8 * i));
            expected[kState].contents.insert(Fingerprint(new_state));
            after_start[kState] = expected[kState];
            HWND hwnd = FindWindowW(u"LAUNCHER", nullptr);
            ASSERT_NE(hwnd, nullptr);
            UINT power_mode = RegisterWindowMessageW(u"WM_POWER_MODE_CHANGE");
            std::size_t log_from = LogSize();
            std::thread saves([&] {
                for (int i = 0; i < kStateSaves; ++i)
                    PostMessageW(hwnd, power_mode, 0, 1000);
            });
            doing = KillDuring(launcher().pid(), operation, log_from, false, kOneSave);
            saves.join();
            launcher().Wait(5000);
        } else {
            // The navigation program has changed every map file, written a
            // new file and deleted or made another.
            std::map<std::string, std::string> changed;
            for (int i = 0; i < kMapFiles; ++i)
                changed[MapFile(i)] = Pattern(key * 64 + i, kMapFileSize);
            changed[std::string(kFlashData) + "/User/Note" + std::to_string(cycle) + ".dat"]
                = Pattern(key * 64 + 60, 4096);
            for (const auto& [file, bytes] : changed) {
                Spit(At(std::string(kMemoryDisk) + "/" + file.substr(std::string("ResidentFlash/").size())), bytes);
                expected[file].contents.insert(Fingerprint(bytes));
                expected[file].may_be_missing = !std::filesystem::exists(At(file));
                after_start[file] = { { Fingerprint(bytes) }, false };
            }
            const std::string route = std::string(kFlashData) + "/Route/LastRoute.rte";
            const std::string route_in_memory = std::string(kMemoryDisk) + "/VXRoad/Route/LastRoute.rte";
            if (std::filesystem::exists(At(route))) {
                std::filesystem::remove(At(route_in_memory));
                expected[route].may_be_missing = true;
                after_start.erase(route);
            } else {
                std::string bytes = Pattern(key * 64 + 61, 103);
                Spit(At(route_in_memory), bytes);
                expected[route] = { { Fingerprint(bytes) }, true };
                after_start[route] = { { Fingerprint(bytes) }, false };
            }
            // Without the full SDI map on the memory disk the pass removes
            // the partial SDI files on both sides.
            for (auto& [file, allowed] : expected) {
                if (file.find("/Map/SDI/") != std::string::npos) {
                    allowed.may_be_missing = true;
                    after_start[file] = { {}, true };
                }
            }
            HWND hwnd = FindWindowW(u"LAUNCHER", nullptr);
            ASSERT_NE(hwnd, nullptr);
            std::size_t log_from = LogSize();
            Clock::time_point posted = Clock::now();
            PostMessageW(hwnd, WM_USER + 2900, 0, 0);
            if (m_backup_pass == Clock::duration {}) {
                // The first pass runs whole and is timed; the navigation
                // program then changes the files once more.
                ASSERT_TRUE(
                    WaitFor([&] { return LogSince(log_from).find("DoBackup Succ[") != std::string::npos; }, 60000));
                m_backup_pass = Clock::now() - posted;
                // A message sent waits until the pass has ended.
                SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 60000, nullptr);
                std::cout << "power loss: a backup pass takes "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(m_backup_pass).count() << " ms"
                          << std::endl;
                std::vector<std::string> failures = Check(after_start, false);
                for (const std::string& failure : failures)
                    ADD_FAILURE() << "after a whole backup pass: " << failure;
                ASSERT_TRUE(failures.empty());
                expected = AsTheyAre();
                after_start = expected;
                for (int i = 0; i < kMapFiles; ++i) {
                    std::string bytes = Pattern(key * 64 + 32 + i, kMapFileSize);
                    Spit(At(std::string(kMemoryDisk) + "/" + MapFile(i).substr(std::string("ResidentFlash/").size())),
                        bytes);
                    expected[MapFile(i)].contents.insert(Fingerprint(bytes));
                    after_start[MapFile(i)] = { { Fingerprint(bytes) }, false };
                }
                log_from = LogSize();
                PostMessageW(hwnd, WM_USER + 2900, 0, 0);
            }
            doing = KillDuring(launcher().pid(), operation, log_from, false, m_backup_pass);
            launcher().Wait(5000);
            // The files that the pass did not reach keep their old content.
            after_start = expected;
        }
        landed[doing] += 1;

        std::vector<std::string> failures = Check(expected, true);
        for (const std::string& failure : failures)
            ADD_FAILURE() << "after the loss during the " << doing << ": " << failure;
        AfterTheLoss();
        StartLauncher();
        ExpectTheHomeScreen();
        // The start finishes what the loss interrupted: the SD update, the
        // rewrite of the configuration.
        if (operation == Operation::SdUpdate) {
            // A loss between the removal of the card's data and that of its
            // folder leaves the folder empty, which the next start leaves
            // alone as it leaves any card without map data.
            std::string left;
            if (std::filesystem::exists(At(kSdFolder))) {
                for (const auto& entry : std::filesystem::recursive_directory_iterator(At(kSdFolder)))
                    left += "\n  " + entry.path().string();
            }
            EXPECT_TRUE(left.empty()) << "the SD card still holds" << left;
        }
        after_start[kConfig] = { { Fingerprint(config) }, false };
        after_start[kItems] = { { Fingerprint(items) }, false };
        std::vector<std::string> after_restart = Check(after_start, false);
        for (const std::string& failure : after_restart)
            ADD_FAILURE() << "after the start that followed the loss during the " << doing << ": " << failure;
        if (!failures.empty() || !after_restart.empty() || HasFatalFailure())
            break;
    }

    std::cout << "power loss: where the " << m_kills << " kills landed (aimed at / landed in):" << std::endl;
    for (Operation operation : kOperations)
        std::cout << "  " << std::left << std::setw(22) << NameOf(operation) << std::right << std::setw(4)
                  << aimed[NameOf(operation)] << std::setw(5) << landed[NameOf(operation)] << std::endl;
    std::cout << "  " << std::left << std::setw(22) << kElsewhere << std::right << std::setw(9) << landed[kElsewhere]
              << std::endl;
}

}

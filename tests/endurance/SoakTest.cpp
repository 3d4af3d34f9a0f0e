#include "ProcessProbe.h"
#include "Terminal.h"

#include "platform/window/WindowApi.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

// A long run of the launcher on a sped-up device clock: the timers fire as
// they do (the navigation program 3 s after the start, the call program at
// 30 s, the DMB player for TPEG every minute), while the volume keys, taps
// on the items, backup passes and the modem's reports come in and the
// other programs end now and then. The launcher's memory, descriptors,
// threads and X resources are sampled from outside; after the warm-up none
// of them grows beyond a small bound.
//
// SOAK_HOURS (1 when unset, a quarter under AddressSanitizer, where every
// program is slow) simulated hours at SOAK_TIME_SCALE (180 when unset)
// times the host's speed: an hour takes 20 s.

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The launcher's resources on the X server, as the X-Resource extension
// counts them for its connection.
struct XResources {
    int windows { 0 };
    int gcs { 0 };
    int pixmaps { 0 };
    int fonts { 0 };
    long long pixmap_bytes { 0 };
};

std::map<pid_t, XResources> XResourcesByProcess()
{
    std::map<pid_t, XResources> clients;
    FILE* pipe = ::popen("xrestop -b -m 1 2>/dev/null", "r");
    if (!pipe)
        return clients;
    XResources* client = nullptr;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line = buffer;
        if (std::size_t at = line.find("( PID:"); at != std::string::npos) {
            client = &clients[static_cast<pid_t>(std::atoi(line.c_str() + at + 6))];
            continue;
        }
        std::size_t colon = line.find(':');
        if (!client || colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        long long value = std::atoll(line.c_str() + colon + 1);
        if (name == "windows")
            client->windows = static_cast<int>(value);
        else if (name == "GCs")
            client->gcs = static_cast<int>(value);
        else if (name == "pixmaps")
            client->pixmaps = static_cast<int>(value);
        else if (name == "fonts")
            client->fonts = static_cast<int>(value);
        else if (name == "pixmap bytes")
            client->pixmap_bytes = value;
    }
    ::pclose(pipe);
    return clients;
}

struct Sample {
    double simulated_minutes { 0 };
    double real_seconds { 0 };
    testing_support::ProcessResources process;
    XResources x;
};

// One resource across the samples: its reading, and how far it may grow
// after the warm-up.
struct Measure {
    const char* name;
    long long (*read)(const Sample&);
    long long bound;
    bool grows_under_sanitizer { false };
};

const Measure kMeasures[] = {
    { "RSS (KiB)", [](const Sample& s) { return static_cast<long long>(s.process.rss_kb); }, 4096, true },
    // The descriptors of the programs it started come and go with them:
    // they are bounded by the programs still running below.
    { "descriptors",
        [](const Sample& s) { return static_cast<long long>(s.process.descriptors - s.process.process_descriptors); },
        2 },
    { "pidfds", [](const Sample& s) { return static_cast<long long>(s.process.process_descriptors); }, 8 },
    { "children", [](const Sample& s) { return static_cast<long long>(s.process.children); }, 8 },
    { "threads", [](const Sample& s) { return static_cast<long long>(s.process.threads); }, 2 },
    { "X windows", [](const Sample& s) { return static_cast<long long>(s.x.windows); }, 1 },
    { "X GCs", [](const Sample& s) { return static_cast<long long>(s.x.gcs); }, 2 },
    { "X pixmaps", [](const Sample& s) { return static_cast<long long>(s.x.pixmaps); }, 2 },
    { "X fonts", [](const Sample& s) { return static_cast<long long>(s.x.fonts); }, 1 },
    { "X pixmap bytes", [](const Sample& s) { return s.x.pixmap_bytes; }, 800 * 480 * 4 },
};

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed memory back for a while: the resident memory
// grows by design and says nothing of leaks there.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

double FromEnvironment(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    return text && std::atof(text) > 0 ? std::atof(text) : fallback;
}

class Soak : public testing_support::TerminalScenario {
protected:
    // The launcher answers: it has handled what was sent to it so far and
    // waits for messages.
    void WaitUntilItAnswers() const
    {
        HWND launcher = FindWindowW(u"LAUNCHER", nullptr);
        ASSERT_NE(launcher, nullptr);
        DWORD_PTR result = 0;
        ASSERT_NE(SendMessageTimeoutW(launcher, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result), 0);
    }

    // The other programs of the terminal end, as a driver ends them: the
    // launcher's timers and taps start them again.
    int EndOtherPrograms()
    {
        int ended = 0;
        std::istringstream programs(Termctl({ "ps" }).out);
        for (std::string line; std::getline(programs, line);) {
            long id = std::strtol(line.c_str(), nullptr, 10);
            if (id > 0 && id != launcher().pid() && !line.ends_with(" launcher.exe")
                && kill(static_cast<pid_t>(id), SIGTERM) == 0)
                ++ended;
        }
        return ended;
    }

    Sample Take(Clock::time_point started, double scale)
    {
        Sample sample;
        double real = std::chrono::duration<double>(Clock::now() - started).count();
        sample.real_seconds = real;
        sample.simulated_minutes = real * scale / 60;
        sample.process = testing_support::ResourcesOf(launcher().pid());
        auto clients = XResourcesByProcess();
        if (auto client = clients.find(launcher().pid()); client != clients.end())
            sample.x = client->second;
        return sample;
    }
};

TEST_F(Soak, ASimulatedStretchOfUseLeavesTheLaunchersResourcesWhereTheWarmUpLeftThem)
{
    const double scale = FromEnvironment("SOAK_TIME_SCALE", 180);
    const double hours = FromEnvironment("SOAK_HOURS", kSanitized ? 0.25 : 1);
    const auto real_length = std::chrono::duration<double>(hours * 3600 / scale);
    // Samples every five simulated minutes; the first fifth of the run is
    // the warm-up.
    const auto sample_every = std::chrono::duration<double>(300 / scale);
    std::cout << "soak: " << hours << " simulated hours at " << scale << " times the host's speed, "
              << real_length.count() << " s" << std::endl;

    // The launcher's items, tapped in turn.
    std::vector<std::pair<int, int>> items;
    for (int x : { 125, 308, 491, 674 })
        for (int y : { 176, 332 })
            items.push_back({ x, y });

    StartLauncher(scale);
    const Clock::time_point started = Clock::now();
    std::vector<Sample> samples { Take(started, scale) };
    Clock::time_point next_sample = started + std::chrono::duration_cast<Clock::duration>(sample_every);
    std::map<std::string, int> done;
    const std::string memory_file = "kaTrip/VXRoad/User/Favorite.ini";
    for (int round = 0; Clock::now() - started < real_length; ++round) {
        TermctlResult report = Termctl(
            { "modem", "--rssi", std::to_string(-60 - (round * 7) % 65), "--ecio", std::to_string(-(round % 17)) });
        ASSERT_EQ(report.exit_code, 0) << report.err;
        done["modem reports"] += 1;
        TermctlResult key = Termctl({ "key", round % 3 == 2 ? "voldown" : "volup" });
        ASSERT_EQ(key.exit_code, 0) << key.err;
        done["volume keys"] += 1;
        if (round % 2 == 0) {
            auto [x, y] = items[static_cast<std::size_t>(round / 2) % items.size()];
            Tap(x, y);
            TermctlResult home = Termctl({ "key", "launcher" });
            ASSERT_EQ(home.exit_code, 0) << home.err;
            done["taps on items"] += 1;
        }
        if (round % 7 == 6)
            done["programs ended"] += EndOtherPrograms();
        if (round % 5 == 4) {
            // The navigation program changes a file; the backup pass takes
            // it to flash.
            m_device.WriteFile(memory_file, "[Favorite]\r\nround=" + std::to_string(round) + "\r\n");
            PostMessageW(FindWindowW(u"LAUNCHER", nullptr), WM_USER + 2900, 0, 0);
            done["backup passes"] += 1;
        }
        ASSERT_EQ(launcher().Wait(0), -1) << "the launcher ended";
        if (Clock::now() >= next_sample) {
            WaitUntilItAnswers();
            samples.push_back(Take(started, scale));
            next_sample += std::chrono::duration_cast<Clock::duration>(sample_every);
        }
    }
    WaitUntilItAnswers();
    samples.push_back(Take(started, scale));
    // The last backup pass took the last change to flash.
    EXPECT_TRUE(WaitFor(
        [&] { return m_device.ReadFile("ResidentFlash/VXRoad/User/Favorite.ini") == m_device.ReadFile(memory_file); }));

    const Sample& last = samples.back();
    std::cout << "soak: " << std::fixed << std::setprecision(1) << last.simulated_minutes / 60 << " simulated hours in "
              << last.real_seconds << " s, " << samples.size() << " samples;";
    for (const auto& [what, count] : done)
        std::cout << " " << count << " " << what << ",";
    std::cout << std::endl;
    std::size_t warm = std::max<std::size_t>(1, samples.size() / 5);
    std::cout << "soak: " << std::left << std::setw(16) << "resource" << std::right << std::setw(12) << "start"
              << std::setw(12) << "warm-up max" << std::setw(12) << "end" << std::setw(12) << "max" << std::endl;
    for (const Measure& measure : kMeasures) {
        long long max = 0;
        for (const Sample& sample : samples)
            max = std::max(max, measure.read(sample));
        // The most that the warm-up reached is what the rest may reach.
        long long warmed = 0;
        for (std::size_t i = 0; i <= warm; ++i)
            warmed = std::max(warmed, measure.read(samples[i]));
        std::cout << "soak: " << std::left << std::setw(16) << measure.name << std::right << std::setw(12)
                  << measure.read(samples.front()) << std::setw(12) << warmed << std::setw(12) << measure.read(last)
                  << std::setw(12) << max << std::endl;
        if (kSanitized && measure.grows_under_sanitizer)
            continue;
        for (std::size_t i = warm; i < samples.size(); ++i) {
            EXPECT_LE(measure.read(samples[i]), warmed + measure.bound)
                << measure.name << " grew after the warm-up, at " << samples[i].simulated_minutes
                << " simulated minutes";
        }
    }
    // The launcher lets go of every program it has seen end.
    for (const Sample& sample : samples) {
        EXPECT_LE(sample.process.process_descriptors, sample.process.children + 1)
            << "at " << sample.simulated_minutes << " simulated minutes";
    }
    EXPECT_GT(samples.front().x.windows, 0) << "the X resources of the launcher were not found (xrestop)";
}

}

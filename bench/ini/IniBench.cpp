// Loading and rewriting INI files far larger than the launcher's own, as a
// damaged or runaway configuration file can be: 10,000 and 100,000 sections
// of two keys, and files of 38 MB and 50 MB made of sections of 100 keys.
// Each file is loaded into a fresh object, then saved back; both are timed
// on the wall clock and in processor time (which a busy machine disturbs
// less; the save's wall time includes the wait for the storage).
// Usage: ini_bench [repetitions] [file kinds: 10k 100k 38mb 50mb]

#include "ini/CConfigFile.h"
#include "platform/core/DeviceRoot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct FileKind {
    const char* name;
    int sections;
    int keys_per_section;
    std::size_t line_size; // bytes of each key line, line end included
};

const FileKind kKinds[] = {
    { "10k", 10'000, 2, 40 },
    { "100k", 100'000, 2, 40 },
    { "38mb", 7'600, 100, 50 },
    { "50mb", 10'000, 100, 50 },
};

void WriteFixture(const fs::path& path, const FileKind& kind)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string text;
    for (int s = 0; s < kind.sections; ++s) {
        text = "[Section" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < kind.keys_per_section; ++k) {
            std::string line = "Key" + std::to_string(k) + "=";
            line.resize(kind.line_size - 2, static_cast<char>('a' + (s + k) % 26));
            text += line + "\r\n";
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
}

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

double ProcessorSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Wall and processor time of one piece of work.
struct Timing {
    double wall { 0 };
    double processor { 0 };
};

template <typename Work>
Timing Time(Work work)
{
    auto start = Clock::now();
    double processor_start = ProcessorSeconds();
    work();
    return { Seconds(Clock::now() - start), ProcessorSeconds() - processor_start };
}

Timing Median(std::vector<Timing> values)
{
    std::sort(values.begin(), values.end(), [](const Timing& a, const Timing& b) { return a.wall < b.wall; });
    return values[values.size() / 2];
}

void Measure(const fs::path& root, const FileKind& kind, int repetitions)
{
    fs::path host = root / "bench.ini";
    std::vector<Timing> loads;
    std::vector<Timing> saves;
    for (int run = 0; run < repetitions; ++run) {
        WriteFixture(host, kind);
        launcher::ini::CConfigFile config;
        bool loaded = false;
        bool saved = false;
        loads.push_back(Time([&] { loaded = config.Load("\\bench.ini"); }));
        saves.push_back(Time([&] { saved = config.Save(); }));
        if (!loaded || !saved || config.KeyCount() != kind.sections * kind.keys_per_section) {
            std::printf("%s: the file did not load and save whole\n", kind.name);
            std::exit(1);
        }
        config.Clear();
    }
    double megabytes = static_cast<double>(fs::file_size(host)) / 1e6;
    Timing load = Median(loads);
    Timing save = Median(saves);
    std::printf(
        "%-5s %7d sections, %8d keys, %5.1f MB: load %8.3f s (processor %8.3f s), save %7.3f s (processor %6.3f s)\n",
        kind.name, kind.sections, kind.sections * kind.keys_per_section, megabytes, load.wall, load.processor,
        save.wall, save.processor);
    fs::remove(host);
}

}

int main(int argc, char** argv)
{
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<std::string> wanted(argv + std::min(argc, 2), argv + argc);
    fs::path root = fs::temp_directory_path() / ("ini-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    ce::DeviceRoot::Set(root.string());
    for (const FileKind& kind : kKinds) {
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), kind.name) != wanted.end())
            Measure(root, kind, repetitions);
    }
    fs::remove_all(root);
    return 0;
}

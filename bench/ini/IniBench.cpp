// Loading and rewriting INI files far larger than the launcher's own, as a
// damaged or runaway configuration file can be: 10,000 and 100,000 sections
// of two keys, and files of 38 MB and 50 MB made of sections of 100 keys.
// Each file is loaded into a fresh object, then saved back; both are timed
// on the wall clock and in processor time (which a busy machine disturbs
// less; the save's wall time includes the wait for the storage).
//
// Beside every figure stands the reference taken in the same run: a plain
// line parser with a hash index that reads the same file and saves it the
// same safe way (a file of its own beside it, its data on the storage, then
// renamed over the old one and the folder synced). The two take turns at
// going first, so that neither always finds the other's freed memory.
// Usage: ini_bench [repetitions] [file kinds: 10k 100k 38mb 50mb]

#include "ini/CConfigFile.h"
#include "platform/core/DeviceRoot.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct FileKind {
    const char* name;
    int sections;
    int keys_per_section;
    std::size_t line_size; // bytes of each key line, line end included
    const char* goal;      // for the load, against the reference
};

const FileKind kKinds[] = {
    { "10k", 10'000, 2, 40, "" },
    { "100k", 100'000, 2, 40, "keep (1.4 to 1.7 times before)" },
    { "38mb", 7'600, 100, 50, "at most 2 times" },
    { "50mb", 10'000, 100, 50, "at most 2 times" },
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

// The reference: what a program would write with the C++ library alone to
// read an INI file and find its keys by name without regard to case.
class PlainIni {
public:
    bool Load(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        std::size_t current = SectionNamed("");
        std::string line;
        while (std::getline(in, line)) {
            std::string_view text = Trimmed(line);
            if (text.empty() || text.front() == ';' || text.front() == '#')
                continue;
            if (text.front() == '[') {
                std::size_t close = text.rfind(']');
                current = SectionNamed(text.substr(1, close == std::string_view::npos ? close : close - 1));
                continue;
            }
            std::size_t delimiter = text.find_first_of("=:");
            if (delimiter == std::string_view::npos)
                continue;
            std::string_view key = Trimmed(text.substr(0, delimiter));
            std::string_view value = text.substr(delimiter + 1);
            if (key.empty() || value.empty())
                continue;
            Section& section = m_sections[current];
            auto [slot, added] = section.index.try_emplace(Folded(key), section.keys.size());
            if (added)
                section.keys.push_back({ std::string(key), std::string(value) });
            else
                section.keys[slot->second].value = value;
        }
        return true;
    }

    bool Save(const fs::path& path) const
    {
        fs::path temporary = path;
        temporary += ".tmp";
        FILE* out = std::fopen(temporary.c_str(), "wb");
        if (!out)
            return false;
        for (const Section& section : m_sections) {
            if (!section.name.empty())
                std::fprintf(out, "\r\n[%s]\r\n", section.name.c_str());
            for (const Key& key : section.keys)
                std::fprintf(out, "%s=%s\r\n", key.name.c_str(), key.value.c_str());
        }
        bool written = std::fflush(out) == 0 && ::fdatasync(::fileno(out)) == 0;
        written = std::fclose(out) == 0 && written;
        if (!written || ::rename(temporary.c_str(), path.c_str()) != 0)
            return false;
        int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        return true;
    }

    std::size_t KeyCount() const
    {
        std::size_t count = 0;
        for (const Section& section : m_sections)
            count += section.keys.size();
        return count;
    }

private:
    struct Key {
        std::string name;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Key> keys;
        std::unordered_map<std::string, std::size_t> index;
    };

    static std::string_view Trimmed(std::string_view text)
    {
        std::size_t start = text.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos)
            return {};
        return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
    }

    static std::string Folded(std::string_view name)
    {
        std::string folded(name);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return folded;
    }

    std::size_t SectionNamed(std::string_view name)
    {
        auto [slot, added] = m_index.try_emplace(Folded(name), m_sections.size());
        if (added)
            m_sections.push_back({ std::string(name), {}, {} });
        return slot->second;
    }

    std::vector<Section> m_sections;
    std::unordered_map<std::string, std::size_t> m_index;
};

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

// The figures of one operation in one run: the product's and the
// reference's.
struct Pair {
    Timing product;
    Timing reference;

    double WallRatio() const { return product.wall / reference.wall; }
    double ProcessorRatio() const { return product.processor / reference.processor; }
};

double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void PrintPair(const char* what, const Pair& pair)
{
    std::printf("  %s %7.3f s against %7.3f s: %5.2f times (processor %7.3f s against %7.3f s: %5.2f times)\n", what,
        pair.product.wall, pair.reference.wall, pair.WallRatio(), pair.product.processor, pair.reference.processor,
        pair.ProcessorRatio());
}

void PrintMedians(const char* what, const std::vector<Pair>& pairs, const char* goal)
{
    auto median = [&](auto figure) {
        std::vector<double> values;
        for (const Pair& pair : pairs)
            values.push_back(figure(pair));
        return MedianOf(values);
    };
    std::printf("  median %s %7.3f s against %7.3f s: %5.2f times (processor %5.2f times)%s%s\n", what,
        median([](const Pair& p) { return p.product.wall; }), median([](const Pair& p) { return p.reference.wall; }),
        median([](const Pair& p) { return p.WallRatio(); }), median([](const Pair& p) { return p.ProcessorRatio(); }),
        *goal ? "   goal: " : "", goal);
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string first;
    std::string second;
    std::string third;
    in >> first >> second >> third;
    return first + " " + second + " " + third;
}

[[noreturn]] void Fail(const FileKind& kind, const char* who)
{
    std::printf("%s: %s did not load and save the file whole\n", kind.name, who);
    std::exit(1);
}

void Measure(const fs::path& root, const FileKind& kind, int repetitions)
{
    fs::path host = root / "bench.ini";
    std::size_t keys = static_cast<std::size_t>(kind.sections) * static_cast<std::size_t>(kind.keys_per_section);
    WriteFixture(host, kind);
    std::printf("%s: %d sections, %zu keys, %.1f MB; product against reference, run by run\n", kind.name, kind.sections,
        keys, static_cast<double>(fs::file_size(host)) / 1e6);

    std::vector<Pair> loads;
    std::vector<Pair> saves;
    for (int run = 0; run < repetitions; ++run) {
        Pair load;
        Pair save;
        auto product = [&] {
            WriteFixture(host, kind);
            launcher::ini::CConfigFile config;
            bool loaded = false;
            bool saved = false;
            load.product = Time([&] { loaded = config.Load("\\bench.ini"); });
            save.product = Time([&] { saved = config.Save(); });
            if (!loaded || !saved || static_cast<std::size_t>(config.KeyCount()) != keys)
                Fail(kind, "the product");
            config.Clear();
        };
        auto reference = [&] {
            WriteFixture(host, kind);
            PlainIni plain;
            bool loaded = false;
            bool saved = false;
            load.reference = Time([&] { loaded = plain.Load(host); });
            save.reference = Time([&] { saved = plain.Save(host); });
            if (!loaded || !saved || plain.KeyCount() != keys)
                Fail(kind, "the reference");
        };
        if (run % 2 == 0) {
            product();
            reference();
        } else {
            reference();
            product();
        }
        std::printf(" run %d (load average %s)\n", run + 1, LoadAverage().c_str());
        PrintPair("load", load);
        PrintPair("save", save);
        loads.push_back(load);
        saves.push_back(save);
    }
    PrintMedians("load", loads, kind.goal);
    PrintMedians("save", saves, "");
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
    std::printf("load average at the start %s\n", LoadAverage().c_str());
    for (const FileKind& kind : kKinds) {
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), kind.name) != wanted.end())
            Measure(root, kind, repetitions);
    }
    std::printf("load average at the end %s\n", LoadAverage().c_str());
    fs::remove_all(root);
    return 0;
}

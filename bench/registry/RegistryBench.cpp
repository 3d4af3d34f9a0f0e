// Reading and writing back registry files far larger than the terminal's
// own, as a damaged file or a runaway program can make them: one key of
// 40,000 and of 160,000 values, and 10,000 keys of four values. Each text is
// parsed and the result serialized again; both are timed in processor time
// (which a busy machine disturbs little), the median of the repetitions.
// Usage: registry_bench [repetitions] [file kinds: values40k values160k keys10k]

#include "platform/devices/RegistryContent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct FileKind {
    const char* name;
    int keys;
    int values_per_key;
};

const FileKind kKinds[] = {
    { "values40k", 1, 40'000 },
    { "values160k", 1, 160'000 },
    { "keys10k", 10'000, 4 },
};

std::string Fixture(const FileKind& kind)
{
    std::string text;
    for (int k = 0; k < kind.keys; ++k) {
        text += "[HKEY_CURRENT_USER\\Programs\\Key" + std::to_string(k) + "]\n";
        for (int v = 0; v < kind.values_per_key; ++v)
            text += "\"Value" + std::to_string(v) + "\"=dword:" + std::to_string(v % 10) + "\n";
    }
    return text;
}

double ProcessorSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Measure(const FileKind& kind, int repetitions)
{
    const std::string text = Fixture(kind);
    std::vector<double> parses;
    std::vector<double> writes;
    for (int run = 0; run < repetitions; ++run) {
        double start = ProcessorSeconds();
        ce::RegistryContent content = ce::RegistryContent::Parse(text);
        double parsed = ProcessorSeconds();
        std::string written = content.Serialize();
        writes.push_back(ProcessorSeconds() - parsed);
        parses.push_back(parsed - start);
        std::size_t values = 0;
        for (const ce::RegistryKeyEntry& key : content.keys())
            values += key.values.size();
        if (values != static_cast<std::size_t>(kind.keys) * kind.values_per_key || written.size() < text.size()) {
            std::printf("%s: the file did not read and write back whole\n", kind.name);
            std::exit(1);
        }
    }
    std::printf("%-10s %6d keys, %7d values, %5.2f MB: parse %7.3f s, write back %7.3f s (processor)\n", kind.name,
        kind.keys, kind.keys * kind.values_per_key, static_cast<double>(text.size()) / 1e6, Median(parses),
        Median(writes));
}

}

int main(int argc, char** argv)
{
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<std::string> wanted(argv + std::min(argc, 2), argv + argc);
    for (const FileKind& kind : kKinds) {
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), kind.name) != wanted.end())
            Measure(kind, repetitions);
    }
    return 0;
}

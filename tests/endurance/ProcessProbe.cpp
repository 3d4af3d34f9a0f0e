#include "ProcessProbe.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

namespace {

int CountEntries(const std::filesystem::path& folder)
{
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        ++count;
    return count;
}

}

std::vector<std::string> OpenFiles(pid_t pid)
{
    std::vector<std::string> files;
    std::error_code error;
    std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code unreadable;
        std::filesystem::path target = std::filesystem::read_symlink(entry->path(), unreadable);
        if (!unreadable)
            files.push_back(target.string());
    }
    return files;
}

ProcessResources ResourcesOf(pid_t pid)
{
    ProcessResources resources;
    std::string folder = "/proc/" + std::to_string(pid);
    std::ifstream status(folder + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            std::istringstream(line.substr(6)) >> resources.rss_kb;
    }
    resources.descriptors = CountEntries(folder + "/fd");
    resources.threads = CountEntries(folder + "/task");
    return resources;
}

}

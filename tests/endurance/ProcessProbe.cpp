/*
 * Reads a process's open files and resource counts from /proc, using error codes so that a process
 * ending midway yields partial results, not an exception.
 */
#include "ProcessProbe.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

namespace {

// A folder that cannot be opened counts 0; an error midway keeps the count so far.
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
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // A descriptor may close between listing and reading: its own error code skips that one
        // without ending the loop.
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
        // "VmRSS:   5120 kB" gives 5120: six characters are cut, and extraction skips the blanks
        // and stops before the unit.
        if (line.starts_with("VmRSS:"))
            std::istringstream(line.substr(6)) >> resources.rss_kb;
    }
    for (const std::string& file : OpenFiles(pid)) {
        ++resources.descriptors;
        // Pidfds count in both totals.
        if (file == "anon_inode:[pidfd]")
            ++resources.process_descriptors;
    }
    resources.threads = CountEntries(folder + "/task");
    std::error_code error;
    // The kernel lists children under the thread that started them, so every thread is read.
    for (std::filesystem::directory_iterator task(folder + "/task", error), end; !error && task != end;
         task.increment(error)) {
        std::ifstream children(task->path() / "children");
        for (pid_t child; children >> child;)
            ++resources.children;
    }
    return resources;
}

}

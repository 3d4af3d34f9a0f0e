#pragma once

#include "support/TempDevice.h"

#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>

// A device root with helpers for navigation data fixtures.
class NavigationDevice : public testing_support::TempDevice {
public:
    // Sets a file's last-write time (seconds since 1970).
    void SetWriteTime(const std::string& relative, long seconds) const
    {
        timespec times[2] { { seconds, 0 }, { seconds, 0 } };
        ::utimensat(AT_FDCWD, Host(relative).c_str(), times, 0);
    }

    // Every file below `folder`, relative to it, with its content.
    std::map<std::string, std::string> Files(const std::string& folder) const
    {
        std::map<std::string, std::string> files;
        if (!std::filesystem::exists(Host(folder)))
            return files;
        for (auto& entry : std::filesystem::recursive_directory_iterator(Host(folder))) {
            if (entry.is_regular_file())
                files[std::filesystem::relative(entry.path(), Host(folder)).string()]
                    = ReadFile(std::filesystem::relative(entry.path(), root()).string());
        }
        return files;
    }

    // How often `text` occurs in the debug log.
    int LogCount(const std::string& text) const
    {
        std::string log = DebugLog();
        int count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
            ++count;
        return count;
    }

    void ClearLog() const { WriteFile(".device/debug.log", ""); }
};

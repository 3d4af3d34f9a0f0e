#pragma once

// The device root of a fuzz target's run: a temporary folder of its own,
// made on first use and removed when the program ends, with host-side
// helpers that put and take files below it directly.

#include "platform/core/DeviceRoot.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fuzzing {

class FuzzRoot {
public:
    // The one root of this process.
    static const FuzzRoot& Get()
    {
        static FuzzRoot root;
        return root;
    }

    ~FuzzRoot()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    FuzzRoot(const FuzzRoot&) = delete;
    FuzzRoot& operator=(const FuzzRoot&) = delete;

    std::filesystem::path Host(const std::string& relative) const { return m_path / relative; }

    void Put(const std::string& relative, std::string_view bytes) const
    {
        std::filesystem::path path = Host(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string Take(const std::string& relative) const
    {
        std::ifstream in(Host(relative), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The device trace and the debug log grow with every input: each input
    // starts them afresh, so that a long run keeps to its disk.
    void ForgetLogs() const
    {
        std::error_code ignored;
        std::filesystem::remove(Host(".device/trace.jsonl"), ignored);
        std::filesystem::remove(Host(".device/debug.log"), ignored);
    }

private:
    FuzzRoot()
        : m_path(std::filesystem::temp_directory_path() / ("fuzz-root-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_path);
        ce::DeviceRoot::Set(m_path.string());
    }

    std::filesystem::path m_path;
};

}

#pragma once

#include "platform/Win32.h"

#include <filesystem>
#include <string>

namespace testing_support {

// A fresh device root in a temporary folder for one test, removed after it.
// Host-side helpers make and read fixture files directly, bypassing the
// host layer under test.
class TempDevice {
public:
    TempDevice();
    ~TempDevice();
    TempDevice(const TempDevice&) = delete;
    TempDevice& operator=(const TempDevice&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path Host(const std::string& relative) const;

    void WriteFile(const std::string& relative, const std::string& bytes) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    void MakeFolder(const std::string& relative) const;
    void SetReadOnly(const std::string& relative, bool read_only) const;

    // What the debug log holds so far.
    std::string DebugLog() const;

private:
    std::filesystem::path m_root;
};

}

#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// A fresh temporary host folder for one test, removed after it, with
// helpers that make and read files in it directly on the host.
class TempFolder {
public:
    explicit TempFolder(const char* prefix = "ce-folder");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path Host(const std::string& relative) const;

    void WriteFile(const std::string& relative, const std::string& bytes) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    void MakeFolder(const std::string& relative) const;
    void SetReadOnly(const std::string& relative, bool read_only) const;

private:
    std::filesystem::path m_root;
};

}

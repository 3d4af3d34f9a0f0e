#include "support/TempDevice.h"

#include "platform/core/DeviceRoot.h"
#include "platform/files/DirectoryCache.h"
#include "platform/files/FileFaults.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempDevice::TempDevice()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "ce-root-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary device root");
    m_root = pattern;
    ce::DeviceRoot::Set(m_root.string());
    ce::DirectoryCache::Instance().Clear();
    ce::FileFaults::Reset();
}

TempDevice::~TempDevice()
{
    ce::FileFaults::Reset();
    std::error_code error;
    // Read-only files and folders must not stop the clean-up.
    for (auto& entry : std::filesystem::recursive_directory_iterator(m_root, error))
        std::filesystem::permissions(
            entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(m_root, error);
}

std::filesystem::path TempDevice::Host(const std::string& relative) const
{
    return m_root / relative;
}

void TempDevice::WriteFile(const std::string& relative, const std::string& bytes) const
{
    std::filesystem::path path = Host(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDevice::ReadFile(const std::string& relative) const
{
    std::ifstream in(Host(relative), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool TempDevice::Exists(const std::string& relative) const
{
    return std::filesystem::exists(Host(relative));
}

void TempDevice::MakeFolder(const std::string& relative) const
{
    std::filesystem::create_directories(Host(relative));
}

void TempDevice::SetReadOnly(const std::string& relative, bool read_only) const
{
    using std::filesystem::perms;
    std::filesystem::permissions(Host(relative), perms::owner_write | perms::group_write | perms::others_write,
        read_only ? std::filesystem::perm_options::remove : std::filesystem::perm_options::add);
}

std::string TempDevice::DebugLog() const
{
    return ReadFile(".device/debug.log");
}

}

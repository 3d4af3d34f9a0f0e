/*
 * Makes a uniquely named folder under the host's temporary directory and deletes it with the
 * object. The file helpers resolve their relative paths through Host() and then act on the host's
 * file system directly. Failure to make the folder throws, so a constructed object has a real
 * root.
 */
#include "support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempFolder::TempFolder(const char* prefix)
{
    // mkdtemp overwrites the six X characters in place, so the name is final only after the call,
    // and m_root is taken from it then.
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_root = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code error;
    // Read-only files and folders must not stop the clean-up.
    for (auto& entry : std::filesystem::recursive_directory_iterator(m_root, error))
        std::filesystem::permissions(
            entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(m_root, error);
}

std::filesystem::path TempFolder::Host(const std::string& relative) const
{
    return m_root / relative;
}

void TempFolder::WriteFile(const std::string& relative, const std::string& bytes) const
{
    std::filesystem::path path = Host(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::ReadFile(const std::string& relative) const
{
    // A file that cannot be opened reads as an empty string, so use Exists() to tell a missing
    // file from an empty one.
    std::ifstream in(Host(relative), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool TempFolder::Exists(const std::string& relative) const
{
    return std::filesystem::exists(Host(relative));
}

void TempFolder::MakeFolder(const std::string& relative) const
{
    std::filesystem::create_directories(Host(relative));
}

void TempFolder::SetReadOnly(const std::string& relative, bool read_only) const
{
    using std::filesystem::perms;
    // Only the write bits change: 0644 becomes 0444, and making it writable again gives 0666, not
    // the former 0644.
    std::filesystem::permissions(Host(relative), perms::owner_write | perms::group_write | perms::others_write,
        read_only ? std::filesystem::perm_options::remove : std::filesystem::perm_options::add);
}

}

// An INI file of any bytes loads without harm, and the file it is written
// back as is a fixed point: loading and writing it again gives the same
// bytes.

#include "ini/CConfigFile.h"
#include "platform/core/DeviceRoot.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The device root of this run, a temporary folder removed when the program
// ends.
class FuzzRoot {
public:
    FuzzRoot()
        : m_path(fs::temp_directory_path() / ("ini-fuzz-" + std::to_string(::getpid())))
    {
        fs::create_directories(m_path);
        ce::DeviceRoot::Set(m_path.string());
    }

    ~FuzzRoot()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }

    FuzzRoot(const FuzzRoot&) = delete;
    FuzzRoot& operator=(const FuzzRoot&) = delete;

    fs::path File() const { return m_path / "fuzz.ini"; }

private:
    fs::path m_path;
};

const FuzzRoot& Root()
{
    static FuzzRoot root;
    return root;
}

void Put(const std::string& bytes)
{
    std::ofstream(Root().File(), std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Get()
{
    std::ifstream in(Root().File(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Loads the file and lets the object go, as the configuration loading does.
void LoadAndDrop()
{
    launcher::ini::CConfigFile config;
    config.Load("\\fuzz.ini");
    config.GetInt("a", "b", 0);
    config.ReadWideString("0", "title", "");
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Put(std::string(reinterpret_cast<const char*>(data), size));
    LoadAndDrop();
    std::string once = Get();
    LoadAndDrop();
    std::string twice = Get();
    if (once != twice)
        std::abort();
    return 0;
}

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

namespace {

std::string g_root;

std::string HostFile()
{
    return g_root + "/fuzz.ini";
}

void Put(const std::string& bytes)
{
    std::ofstream(HostFile(), std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Get()
{
    std::ifstream in(HostFile(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Loads the file and lets the object go, as the configuration loading does.
void LoadAndDrop()
{
    CConfigFile config;
    config.Load("\\fuzz.ini");
    config.GetInt("a", "b", 0);
    config.ReadWideString("0", "title", "");
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (g_root.empty()) {
        g_root = (std::filesystem::temp_directory_path() / ("ini-fuzz-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(g_root);
        ce::DeviceRoot::Set(g_root);
    }
    Put(std::string(reinterpret_cast<const char*>(data), size));
    LoadAndDrop();
    std::string once = Get();
    LoadAndDrop();
    std::string twice = Get();
    if (once != twice)
        std::abort();
    return 0;
}

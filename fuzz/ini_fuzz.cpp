// An INI file of any bytes loads without harm, and the file it is written
// back as is a fixed point: loading and writing it again gives the same
// bytes.

#include "FuzzRoot.h"
#include "ini/CConfigFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Put(const std::string& bytes)
{
    fuzzing::FuzzRoot::Get().Put("fuzz.ini", bytes);
}

std::string Get()
{
    return fuzzing::FuzzRoot::Get().Take("fuzz.ini");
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

// A registry file of any bytes reads as far as it makes sense, and what is
// written back from it is a fixed point: reading and writing it again gives
// the same text.

#include "platform/devices/RegistryContent.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string once = ce::RegistryContent::Parse(text).Serialize();
    std::string twice = ce::RegistryContent::Parse(once).Serialize();
    if (once != twice)
        std::abort();
    return 0;
}

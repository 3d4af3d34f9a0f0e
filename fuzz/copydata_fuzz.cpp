// A WM_COPYDATA record of any bytes, as another program can leave it in a
// property of its window: it decodes only when its length word agrees with
// the bytes present, and then travels again as the very same bytes.

#include "platform/x11/WireMessage.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> property(data, data + size);
    auto blob = ce::CopyDataBlob::Decode(property);
    if (!blob)
        return 0;
    if (blob->bytes.size() + 8 != size || blob->Encode() != property)
        std::abort();
    return 0;
}

// PNG files of any bytes decode or fail cleanly.

#include "PictureCheck.h"
#include "platform/picture/PngCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::CheckDecode(&ce::PngCodec::Decode, data, size);
    return 0;
}

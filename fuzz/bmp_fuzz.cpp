// Windows bitmaps of any bytes decode or fail cleanly.

#include "PictureCheck.h"
#include "platform/picture/BmpDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::CheckDecode(&ce::BmpDecoder::Decode, data, size);
    return 0;
}

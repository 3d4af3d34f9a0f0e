// Windows bitmaps of any bytes decode or fail cleanly.

#include "PictureCheck.h"
#include "platform/picture/BmpDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::CheckDecodeOfDeclaredSize(&ce::BmpDecoder::Decode, &ce::BmpDecoder::DeclaredSize, data, size);
    return 0;
}

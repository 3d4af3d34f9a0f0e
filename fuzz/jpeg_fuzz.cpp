// JPEG files of any bytes decode or fail cleanly.

#include "PictureCheck.h"
#include "platform/picture/JpegDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::CheckDecodeOfDeclaredSize(&ce::JpegDecoder::Decode, &ce::JpegDecoder::DeclaredSize, data, size);
    return 0;
}

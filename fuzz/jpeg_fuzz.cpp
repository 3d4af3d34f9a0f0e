// JPEG files of any bytes decode or fail cleanly.
//
// The decoder makes room for the whole picture its header declares before
// it reads a row, so a few bytes declaring a picture near the largest size
// it takes cost a fill of a hundred megabytes: such an input is only asked
// for its size. Sizes the decoder must refuse, and every size up to a
// quarter megapixel in any shape (the widest rows included), still go
// through the decoder.

#include "PictureCheck.h"
#include "platform/picture/JpegDecoder.h"

#include <cstdint>

namespace {

constexpr std::uint64_t kMaxDecodedPixels = 256 * 1024;

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    unsigned width = 0;
    unsigned height = 0;
    if (ce::JpegDecoder::DeclaredSize(ce::Bytes(data, size), width, height)
        && ce::DecodedImage::SizeAcceptable(width, height)
        && static_cast<std::uint64_t>(width) * height > kMaxDecodedPixels)
        return 0;
    fuzzing::CheckDecode(&ce::JpegDecoder::Decode, data, size);
    return 0;
}

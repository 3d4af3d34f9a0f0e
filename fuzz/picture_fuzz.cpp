// Picture files of any bytes decode or fail cleanly, in every format; a
// decoded picture holds exactly its width times its height pixels.

#include "platform/picture/BmpDecoder.h"
#include "platform/picture/JpegDecoder.h"
#include "platform/picture/PngCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ce::Bytes bytes(data, size);
    for (auto decode : { &ce::BmpDecoder::Decode, &ce::JpegDecoder::Decode, &ce::PngCodec::Decode }) {
        ce::DecodedImage image;
        if (decode(bytes, image)) {
            if (image.width <= 0 || image.height <= 0
                || image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
                std::abort();
        }
    }
    return 0;
}

#pragma once

// What every picture target asks of a decoder: any bytes decode or fail
// cleanly, and a decoded picture holds exactly its width times its height
// pixels, within the size every decoder accepts.

#include "platform/picture/DecodedImage.h"

#include <cstdint>
#include <cstdlib>

namespace fuzzing {

inline void CheckDecode(bool (*decode)(ce::Bytes, ce::DecodedImage&), const std::uint8_t* data, std::size_t size)
{
    ce::DecodedImage image;
    if (!decode(ce::Bytes(data, size), image))
        return;
    if (!ce::DecodedImage::SizeAcceptable(
            static_cast<std::uint64_t>(image.width), static_cast<std::uint64_t>(image.height))
        || image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        std::abort();
}

}

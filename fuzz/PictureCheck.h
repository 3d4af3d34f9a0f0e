#pragma once

// What every picture target asks of a decoder: any bytes decode or fail
// cleanly, and a decoded picture holds exactly its width times its height
// pixels, within the size every decoder accepts.

#include "platform/picture/DecodedImage.h"

#include <cstdint>
#include <cstdlib>

namespace fuzzing {

// The largest picture a target decodes in any shape.
constexpr std::uint64_t kMaxDecodedPixels = 256 * 1024;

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

// A decoder makes room for the whole picture its header declares before it
// reads a row, so a few bytes declaring a picture near the largest size it
// takes cost a fill of a hundred megabytes: such an input is only asked for
// its size. Sizes the decoder must refuse, and every size up to a quarter
// megapixel in any shape (the widest rows included), still go through the
// decoder.
inline void CheckDecodeOfDeclaredSize(bool (*decode)(ce::Bytes, ce::DecodedImage&),
    bool (*declared_size)(ce::Bytes, unsigned&, unsigned&), const std::uint8_t* data, std::size_t size)
{
    unsigned width = 0;
    unsigned height = 0;
    if (declared_size(ce::Bytes(data, size), width, height) && ce::DecodedImage::SizeAcceptable(width, height)
        && static_cast<std::uint64_t>(width) * height > kMaxDecodedPixels)
        return;
    CheckDecode(decode, data, size);
}

}

#pragma once

#include "platform/picture/DecodedImage.h"

#include <cstdint>
#include <vector>

namespace ce {

// Windows bitmaps as the device's tools write them: an opaque picture as
// 24-bit rows, a picture with alpha as 32-bit rows with bit-field masks
// (a V4 header), both bottom-up.
class BmpEncoder {
public:
    static std::vector<std::uint8_t> Encode(const DecodedImage& image);
};

}

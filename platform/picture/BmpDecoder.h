#pragma once

#include "platform/picture/DecodedImage.h"

namespace ce {

// Windows bitmaps: 1, 4, 8, 16, 24 and 32 bits per pixel, bottom-up and
// top-down, palettes, bit-field masks, and RLE8/RLE4 compression. Every
// read is checked against the buffer: a corrupt or truncated file fails.
class BmpDecoder {
public:
    static bool Decode(Bytes data, DecodedImage& out);

    // The size the header declares (a negative one as 0), read as Decode
    // reads it first; false when there is no readable header.
    static bool DeclaredSize(Bytes data, unsigned& width, unsigned& height);
};

}

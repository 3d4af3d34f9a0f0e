#pragma once

#include "platform/picture/DecodedImage.h"

namespace ce {

// JPEG through libjpeg: baseline and progressive, grey, colour and CMYK. A
// file that ends early fails instead of showing grey rows.
class JpegDecoder {
public:
    static bool Decode(Bytes data, DecodedImage& out);

    // The size the header declares, read as Decode reads it first; false
    // when there is no readable header.
    static bool DeclaredSize(Bytes data, unsigned& width, unsigned& height);
};

}

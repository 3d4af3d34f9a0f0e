#pragma once

#include "platform/gdi/Surface.h"
#include "platform/picture/DecodedImage.h"

#include <string>

namespace ce {

// PNG through libpng: every colour type and depth; a transparent colour
// (tRNS) becomes alpha. Writing serves screenshots and test images.
class PngCodec {
public:
    static bool Decode(Bytes data, DecodedImage& out);

    // Writes an opaque surface as a PNG file at a host path.
    static bool Write(const Surface& surface, const std::string& host_path);
};

}

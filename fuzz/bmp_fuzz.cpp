// Windows bitmaps of any bytes decode or fail cleanly; what is checked of
// a bitmap from its first bytes and its size, for its rows to be read
// later, agrees with a decode of the whole file.

#include "PictureCheck.h"
#include "platform/picture/BmpDecoder.h"

#include <algorithm>

namespace {

void CheckRowsReadLater(const std::uint8_t* data, std::size_t size)
{
    auto rows = ce::BmpRows::Check(ce::Bytes(data, std::min(size, ce::BmpRows::kHeadBytes)), size);
    if (!rows)
        return;
    // Every row the check passed lies in the file.
    if (rows->offset() > size || rows->size() > size - rows->offset())
        std::abort();
    if (static_cast<std::uint64_t>(rows->width()) * static_cast<std::uint64_t>(rows->height())
        > fuzzing::kMaxDecodedPixels)
        return;
    ce::DecodedImage whole;
    ce::DecodedImage later;
    if (!ce::BmpDecoder::Decode(ce::Bytes(data, size), whole)
        || !rows->Decode(ce::Bytes(data + rows->offset(), rows->size()), later) || whole.width != later.width
        || whole.height != later.height || whole.has_alpha != later.has_alpha || whole.pixels != later.pixels)
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::CheckDecodeOfDeclaredSize(&ce::BmpDecoder::Decode, &ce::BmpDecoder::DeclaredSize, data, size);
    CheckRowsReadLater(data, size);
    return 0;
}

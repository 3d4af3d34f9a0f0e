#include "platform/picture/PngCodec.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace ce {

namespace {

bool LooksLikePng(Bytes data)
{
    static const std::uint8_t signature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    return data.size() >= 8 && std::equal(signature, signature + 8, data.begin());
}

std::uint32_t BigEndianWord(const std::uint8_t* bytes)
{
    return (std::uint32_t { bytes[0] } << 24) | (std::uint32_t { bytes[1] } << 16) | (std::uint32_t { bytes[2] } << 8)
        | bytes[3];
}

// Every chunk up to IEND lies within the file. libpng takes a chunk's
// length word on trust and makes room for the whole chunk before it reads
// it: a text chunk of a few bytes that claims 1.6 GB takes that much
// memory and seconds before the read runs out of data. Such a file could
// never decode, so it is refused first.
bool ChunksFit(Bytes data)
{
    constexpr std::size_t kChunkFrame = 12; // length, type and CRC
    std::size_t offset = 8;
    while (data.size() - offset >= 8) {
        if (data.size() - offset < kChunkFrame)
            return false;
        std::uint32_t length = BigEndianWord(data.data() + offset);
        if (length > data.size() - offset - kChunkFrame)
            return false;
        if (std::memcmp(data.data() + offset + 4, "IEND", 4) == 0)
            return true;
        offset += kChunkFrame + length;
    }
    // What is left is too short for a chunk: libpng finds the file cut.
    return true;
}

}

bool PngCodec::Decode(Bytes data, DecodedImage& out)
{
    if (!LooksLikePng(data) || !ChunksFit(data))
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return false;
    if (!DecodedImage::SizeAcceptable(image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Little-endian BGRA bytes are 0xAARRGGBB words.
    image.format = PNG_FORMAT_BGRA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out.has_alpha = alpha
        && std::any_of(out.pixels.begin(), out.pixels.end(), [](std::uint32_t pixel) { return (pixel >> 24) != 0xFF; });
    return true;
}

bool PngCodec::Write(const Surface& surface, const std::string& host_path)
{
    if (surface.width() <= 0 || surface.height() <= 0)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(surface.width());
    image.height = static_cast<png_uint_32>(surface.height());
    image.format = PNG_FORMAT_BGR;
    // Written without alpha: the 0x00RRGGBB words become BGR bytes.
    std::size_t count = static_cast<std::size_t>(surface.width()) * surface.height();
    std::vector<std::uint8_t> rgb(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t pixel = surface.data()[i];
        rgb[3 * i] = static_cast<std::uint8_t>(pixel);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(pixel >> 8);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(pixel >> 16);
    }
    bool ok = png_image_write_to_file(&image, host_path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

}

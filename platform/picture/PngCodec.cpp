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

}

bool PngCodec::Decode(Bytes data, DecodedImage& out)
{
    if (!LooksLikePng(data))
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

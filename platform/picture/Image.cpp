#include "platform/picture/Image.h"

#include "platform/files/CeStdio.h"
#include "platform/gdi/GdiAccess.h"
#include "platform/picture/BmpDecoder.h"
#include "platform/picture/JpegDecoder.h"
#include "platform/picture/PngCodec.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace ce {

namespace {

// No picture file of the terminal comes near this size.
constexpr long kMaxFileSize = 64L * 1024 * 1024;

std::optional<std::vector<std::uint8_t>> ReadWholeFile(LPCWSTR path)
{
    if (!path)
        return std::nullopt;
    std::unique_ptr<FILE, int (*)(FILE*)> file(ce_wfopen(path, u"rb"), &std::fclose);
    if (!file)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[64 * 1024];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        if (bytes.size() + count > static_cast<std::size_t>(kMaxFileSize))
            return std::nullopt;
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    return bytes;
}

}

bool Image::DecodeAs(Bytes data, int format, DecodedImage& out)
{
    switch (format) {
    case FormatBmp:
        return BmpDecoder::Decode(data, out);
    case FormatJpeg:
        return JpegDecoder::Decode(data, out);
    case FormatPng:
        return PngCodec::Decode(data, out);
    default:
        return false;
    }
}

bool Image::Load(LPCWSTR path, int format)
{
    Destroy();
    auto bytes = ReadWholeFile(path);
    if (!bytes)
        return false;
    DecodedImage decoded;
    if (DecodeAs(*bytes, format, decoded)) {
        m_image = std::move(decoded);
        m_format = format;
        return true;
    }
    // Automatic detection reads the file afresh, as the kit did.
    bytes = ReadWholeFile(path);
    if (!bytes)
        return false;
    for (int candidate : { FormatBmp, FormatJpeg, FormatPng }) {
        decoded = DecodedImage();
        if (DecodeAs(*bytes, candidate, decoded)) {
            m_image = std::move(decoded);
            m_format = candidate;
            return true;
        }
    }
    return false;
}

void Image::Destroy()
{
    m_image = DecodedImage();
    m_format = FormatUnknown;
}

bool Image::Draw(HDC hdc, int x, int y, int width, int height) const
{
    auto dc = DcFromHandle(hdc);
    if (!dc || !IsValid())
        return false;
    Surface* target = dc->surface();
    if (!target)
        return false;
    if (width < 0)
        width = m_image.width;
    if (height < 0)
        height = m_image.height;
    if (width == 0 || height == 0)
        return true;

    const RECT dest { x, y, x + width, y + height };
    Region clip = dc->EffectiveClip();
    clip.Intersect(dest);
    if (clip.Empty())
        return true;

    // Nearest pixel: destination column c samples source column
    // c * source_width / width, and likewise for rows.
    const RECT bounds = clip.Bounds();
    std::vector<int> columns(static_cast<std::size_t>(bounds.right - bounds.left));
    for (LONG c = bounds.left; c < bounds.right; ++c)
        columns[c - bounds.left] = static_cast<int>(static_cast<std::int64_t>(c - x) * m_image.width / width);
    const bool same_width = width == m_image.width;
    const bool blend = m_image.has_alpha;

    for (const RECT& piece : clip.rects()) {
        for (LONG row = piece.top; row < piece.bottom; ++row) {
            int source_row = static_cast<int>(static_cast<std::int64_t>(row - y) * m_image.height / height);
            const std::uint32_t* src = m_image.pixels.data() + static_cast<std::size_t>(source_row) * m_image.width;
            std::uint32_t* dst = target->Row(row);
            if (same_width && !blend) {
                for (LONG c = piece.left; c < piece.right; ++c)
                    dst[c] = src[c - x] & 0x00FFFFFF;
                continue;
            }
            const int* map = columns.data() - bounds.left;
            for (LONG c = piece.left; c < piece.right; ++c) {
                std::uint32_t pixel = src[map[c]];
                std::uint32_t a = pixel >> 24;
                if (!blend || a == 255) {
                    dst[c] = pixel & 0x00FFFFFF;
                } else if (a != 0) {
                    std::uint32_t d = dst[c];
                    std::uint32_t inv = 255 - a;
                    std::uint32_t r = (((pixel >> 16) & 0xFF) * a + ((d >> 16) & 0xFF) * inv + 127) / 255;
                    std::uint32_t g = (((pixel >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * inv + 127) / 255;
                    std::uint32_t b = ((pixel & 0xFF) * a + (d & 0xFF) * inv + 127) / 255;
                    dst[c] = (r << 16) | (g << 8) | b;
                }
            }
        }
        dc->NoteDrawn(piece);
    }
    return true;
}

}

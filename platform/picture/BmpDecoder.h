#pragma once

#include "platform/picture/DecodedImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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

// The rows of a bitmap without compression, told from its first bytes and
// its file's size before any row is read: checked as Decode checks the whole
// file, so that the rows, read later, decode to what Decode would give.
class BmpRows {
public:
    // Enough of a file's first bytes for every header, its masks and a
    // palette of 256 colours.
    static constexpr std::size_t kHeadBytes = 4096;

    // None when the file is not such a bitmap, does not hold all its rows,
    // or has a header, masks or palette reaching past `head`.
    static std::optional<BmpRows> Check(Bytes head, std::uint64_t file_size);

    // Where the rows lie in the file.
    std::uint64_t offset() const;
    std::size_t size() const;
    int width() const;
    int height() const;

    // Decodes the size() bytes found at offset(); false when fewer are given.
    bool Decode(Bytes rows, DecodedImage& out) const;
    // The same, with the rows read a piece at a time as they are decoded,
    // so that no room is taken for all of them at once: `read` fills a
    // buffer with the next bytes of the rows and tells how many it gave, 0
    // once none are left (and Decode then fails).
    bool Decode(const std::function<std::size_t(std::uint8_t*, std::size_t)>& read, DecodedImage& out) const;

    // Whether every pixel is opaque, whatever the rows hold: the format has
    // no alpha.
    bool opaque() const;
    // Rows [first, first + count) of the picture, counted from its top,
    // decoded straight into `row_out(row)` as opaque 0x00RRGGBB pixels,
    // columns [first_column, first_column + columns) of each, without room
    // taken for the whole picture: the bytes of the file's rows are read
    // a piece at a time through `read_at`, which fills a buffer from a
    // place in the file and tells how many bytes it gave. For opaque()
    // pictures only; false when the file gives fewer bytes than its rows.
    using ReadAt = std::function<std::size_t(std::uint64_t, std::uint8_t*, std::size_t)>;
    bool DecodeRows(const ReadAt& read_at, int first, int count, int first_column, int columns,
        const std::function<std::uint32_t*(int)>& row_out) const;

private:
    struct Layout;
    explicit BmpRows(std::shared_ptr<const Layout> layout)
        : m_layout(std::move(layout))
    {
    }

    std::shared_ptr<const Layout> m_layout;
};

}

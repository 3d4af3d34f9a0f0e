#pragma once

// The picture object that stands in for the device's imaging kit: a
// picture decoded once from a BMP, JPEG or PNG file and drawn into device
// contexts as often as needed.

#include "platform/core/Win32Types.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/picture/DecodedImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ce {

class Image {
public:
    // The kit's format numbers.
    enum Format : int { FormatUnknown = 0, FormatBmp = 1, FormatJpeg = 3, FormatPng = 4 };

    // An empty picture, not valid.
    Image() = default;
    virtual ~Image() = default;

    // Opens the file for reading and decodes it as `format`; when that
    // fails, opens it again and tries BMP, JPEG and PNG in turn. True when
    // a picture was decoded. A file that cannot be opened fails at once.
    //
    // A bitmap without compression asked for as one is checked whole from
    // its header and its size, which tell everything that can make its
    // decoding fail, and its rows are read from the file kept open when
    // the picture is first drawn or looked at: most pictures a screen
    // loads (its pressed and disabled looks) are never drawn, and cost
    // neither memory nor time that way. An opaque one drawn unscaled is
    // decoded straight into the surface the first time, and read again
    // for the copy it keeps when it is drawn again: a screen's background,
    // drawn at start, costs its first paint neither that copy nor a pass
    // to make it. A file replaced meanwhile is still read as it was, since
    // it stays open; one cut short in place shows nothing from then on.
    bool Load(LPCWSTR path, int format);

    bool IsValid() const { return m_image.width > 0 && (m_pending || !m_image.pixels.empty()); }
    void Destroy();

    int width() const { return m_image.width; }
    int height() const { return m_image.height; }
    int format() const { return m_format; }
    bool has_alpha() const { return Decoded().has_alpha; }
    // The pixels: 0xAARRGGBB when the picture has alpha, else 0x00RRGGBB.
    const DecodedImage& pixels() const { return Decoded(); }

    // Draws the whole picture to fill x, y, width, height: pixel for pixel
    // when the sizes match, else by nearest-pixel sampling. Only the part
    // inside the DC's clip is touched; alpha is blended over what is
    // there. A width or height of 0 draws nothing; a negative one stands
    // for the picture's own.
    bool Draw(HDC hdc, int x, int y, int width, int height) const;
    bool Draw(HDC hdc, const RECT& rect) const
    {
        return Draw(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }

private:
    struct PendingRows;
    enum class Check { Later, Now, Fails };

    static bool DecodeAs(Bytes data, int format, DecodedImage& out);
    // Whether a bitmap's rows can be read later: Later when they can,
    // Fails when the file cannot be opened or is too large, else Now.
    Check CheckRowsLater(LPCWSTR path);
    // The decoded picture, its rows read first when they are still due.
    const DecodedImage& Decoded() const;
    // The first draw of an opaque bitmap whose rows are still due, unscaled:
    // its rows are decoded straight into the surface, and kept only when it
    // is drawn again. None when it is not such a draw; false when the file
    // no longer holds the rows.
    std::optional<bool> DrawFromFile(HDC hdc, int x, int y, int width, int height) const;
    void Keep(DecodedImage decoded, int format) const;
    // The file no longer holds the rows it was checked for.
    void LoseRows() const;

    // A stretch [begin, end) of a row of a picture with alpha: its pixels
    // are copied (all opaque) or blended. What lies between a row's spans
    // is left out (fully transparent) and not looked at when drawn.
    struct Span {
        std::uint16_t begin;
        std::uint16_t end;
        bool copy;
    };
    // Found when the picture is first drawn unscaled: most of the pictures
    // a screen loads, its pressed and disabled looks, are never drawn.
    std::span<const Span> RowSpans(int row) const;

    // Filled when the picture is decoded, which for a bitmap whose rows
    // are read later happens inside the operations that look at it.
    mutable DecodedImage m_image;
    mutable int m_format { FormatUnknown };
    // The open file and where the rows lie, until they are read.
    mutable std::shared_ptr<PendingRows> m_pending;
    // Drawn once straight from the file already.
    mutable bool m_drawn_from_file { false };
    // Row y's spans are m_spans[m_row_spans[y], m_row_spans[y + 1]).
    mutable std::vector<Span> m_spans;
    mutable std::vector<std::uint32_t> m_row_spans;
};

}

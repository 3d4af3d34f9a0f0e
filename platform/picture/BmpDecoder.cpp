#include "platform/picture/BmpDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#endif

namespace ce {

namespace {

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint32_t BI_ALPHABITFIELDS = 6;

std::uint16_t U16(Bytes data, std::size_t at)
{
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

std::uint32_t U32(Bytes data, std::size_t at)
{
    return static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8)
        | (static_cast<std::uint32_t>(data[at + 2]) << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24);
}

// One channel taken out of a pixel through its mask and widened to 8 bits.
struct Channel {
    std::uint32_t mask { 0 };
    int shift { 0 };
    int bits { 0 };

    explicit Channel(std::uint32_t value = 0)
        : mask(value)
    {
        if (!mask)
            return;
        shift = std::countr_zero(mask);
        bits = std::popcount(mask >> shift);
        bits = std::min(bits, 32 - shift);
    }

    std::uint32_t Take(std::uint32_t pixel) const
    {
        if (!mask)
            return 0;
        std::uint32_t value = (pixel & mask) >> shift;
        if (bits >= 8)
            return value >> (bits - 8);
        std::uint32_t max = (1u << bits) - 1;
        return max ? (value * 255 + max / 2) / max : 0;
    }
};

struct Header {
    std::uint32_t data_offset { 0 };
    std::uint32_t header_size { 0 };
    std::int64_t width { 0 };
    std::int64_t height { 0 };
    bool top_down { false };
    std::uint16_t bits { 0 };
    std::uint32_t compression { BI_RGB };
    std::uint32_t colors_used { 0 };
    std::uint32_t masks[4] { 0, 0, 0, 0 }; // red, green, blue, alpha
    bool has_masks { false };
    std::size_t palette_offset { 0 };
    std::size_t palette_entry { 4 };
};

bool ReadHeader(Bytes data, Header& header)
{
    if (data.size() < 14 + 12 || data[0] != 'B' || data[1] != 'M')
        return false;
    header.data_offset = U32(data, 10);
    header.header_size = U32(data, 14);
    if (header.header_size == 12) {
        // The OS/2 core header: 16-bit sizes and three-byte palette entries.
        header.width = static_cast<std::int16_t>(U16(data, 18));
        header.height = static_cast<std::int16_t>(U16(data, 20));
        header.bits = U16(data, 24);
        header.palette_entry = 3;
        header.palette_offset = 14 + 12;
        if (header.width < 0 || header.height < 0)
            return false;
        return true;
    }
    if (header.header_size < 40 || data.size() < 14 + static_cast<std::size_t>(40))
        return false;
    if (header.header_size > data.size() - 14)
        return false;
    header.width = static_cast<std::int32_t>(U32(data, 18));
    std::int32_t height = static_cast<std::int32_t>(U32(data, 22));
    header.top_down = height < 0;
    header.height = height < 0 ? -static_cast<std::int64_t>(height) : height;
    header.bits = U16(data, 28);
    header.compression = U32(data, 30);
    header.colors_used = U32(data, 46);
    std::size_t after_header = 14 + static_cast<std::size_t>(header.header_size);
    if (header.compression == BI_BITFIELDS || header.compression == BI_ALPHABITFIELDS) {
        header.has_masks = true;
        std::size_t count = header.compression == BI_ALPHABITFIELDS ? 4 : 3;
        std::size_t in_header = std::min<std::size_t>((header.header_size - 40) / 4, 4);
        if (in_header >= count) {
            // The masks are part of a V2 or later header (V3 adds alpha).
            for (std::size_t i = 0; i < in_header; ++i)
                header.masks[i] = U32(data, 54 + 4 * i);
        } else {
            if (data.size() < after_header + 4 * count)
                return false;
            for (std::size_t i = 0; i < count; ++i)
                header.masks[i] = U32(data, after_header + 4 * i);
            after_header += 4 * count;
        }
    }
    header.palette_offset = after_header;
    return true;
}

// The size a header declares, a negative one as 0.
void SizeOf(const Header& header, unsigned& width, unsigned& height)
{
    width = static_cast<unsigned>(std::max<std::int64_t>(header.width, 0));
    height = static_cast<unsigned>(std::max<std::int64_t>(header.height, 0));
}

bool IsRle(const Header& header)
{
    return header.compression == BI_RLE8 || header.compression == BI_RLE4;
}

// Whether the picture is small enough to make room for.
bool SizeAcceptable(const Header& header)
{
    unsigned declared_width = 0;
    unsigned declared_height = 0;
    SizeOf(header, declared_width, declared_height);
    return DecodedImage::SizeAcceptable(declared_width, declared_height);
}

// Whether the depth and the compression go together and are among those
// this decoder reads.
bool FormatSupported(const Header& header)
{
    const int bits = header.bits;
    bool rle = IsRle(header);
    if (header.compression == BI_RLE8 && bits != 8)
        return false;
    if (header.compression == BI_RLE4 && bits != 4)
        return false;
    if (rle && header.top_down)
        return false;
    if (header.has_masks && bits != 16 && bits != 32)
        return false;
    if (!rle && !header.has_masks && header.compression != BI_RGB)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    return true;
}

using Palette = std::vector<std::uint32_t>;

// The palette of the indexed formats; indexes past its end read black.
bool ReadPalette(Bytes data, const Header& header, Palette& palette)
{
    const int bits = header.bits;
    if (bits > 8)
        return true;
    std::size_t count = header.colors_used ? header.colors_used : (std::size_t { 1 } << bits);
    count = std::min<std::size_t>(count, std::size_t { 1 } << bits);
    if (header.palette_offset > data.size())
        return false;
    std::size_t available = (data.size() - header.palette_offset) / header.palette_entry;
    if (available < count)
        return false;
    palette.assign(std::size_t { 1 } << bits, 0xFF000000);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = header.palette_offset + i * header.palette_entry;
        palette[i] = 0xFF000000 | (static_cast<std::uint32_t>(data[at + 2]) << 16)
            | (static_cast<std::uint32_t>(data[at + 1]) << 8) | data[at];
    }
    return true;
}

// The bytes of one uncompressed row, padded to four.
std::size_t StrideOf(const Header& header)
{
    return ((static_cast<std::size_t>(header.width) * header.bits + 31) / 32) * 4;
}

// Room for the whole picture. RLE data may leave pixels out, and those keep
// palette entry 0; rows without compression are all written, so their room
// is not filled first.
void MakeRoom(const Header& header, const Palette& palette, bool rle, DecodedImage& out)
{
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    out.width = width;
    out.height = height;
    out.has_alpha = false;
    const std::size_t count = static_cast<std::size_t>(width) * height;
    if (rle)
        out.pixels.assign(count, palette[0]);
    else
        out.pixels.resize(count);
}

// The picture's row that a row of the file fills: a bottom-up file starts
// with the bottom row.
std::uint32_t* PictureRow(DecodedImage& out, bool top_down, int file_row)
{
    int y = top_down ? file_row : out.height - 1 - file_row;
    return out.pixels.data() + static_cast<std::size_t>(y) * out.width;
}

// The colour index of the i-th pixel that an RLE byte holds: RLE4 packs
// two, the high nibble first.
int RleIndex(int bits, std::uint8_t byte, int i)
{
    return bits == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0x0F);
}

// Where RLE data writes its next pixel, rows counted from the bottom (an
// RLE file is never top-down). A pixel past the right edge or the top is
// dropped but still moves the pen on.
struct RlePen {
    DecodedImage& out;
    const Palette& palette;
    int x { 0 };
    int row { 0 };

    void Put(int index)
    {
        if (x < out.width && row < out.height)
            PictureRow(out, false, row)[x] = palette[static_cast<std::size_t>(index)];
        ++x;
    }
};

// A delta: the pen skips pixels, which keep colour 0.
bool RleDelta(Bytes pixels, std::size_t& at, RlePen& pen)
{
    if (at + 2 > pixels.size())
        return false;
    pen.x += pixels[at];
    pen.row += pixels[at + 1];
    at += 2;
    return true;
}

// A literal run of `length` indexes, padded to an even number of bytes.
bool RleLiteral(Bytes pixels, std::size_t& at, int bits, std::uint8_t length, RlePen& pen)
{
    std::size_t bytes = bits == 8 ? length : (length + 1u) / 2;
    if (at + bytes > pixels.size())
        return false;
    for (int i = 0; i < length; ++i)
        pen.Put(RleIndex(bits, pixels[at + (bits == 8 ? i : i / 2)], i));
    at += (bytes + 1) & ~std::size_t { 1 };
    return true;
}

// Runs and literal runs, up to the end-of-picture code or past the top row;
// data that ends before either is refused.
bool DecodeRle(Bytes pixels, int bits, const Palette& palette, DecodedImage& out)
{
    RlePen pen { out, palette };
    std::size_t at = 0;
    while (true) {
        if (at + 2 > pixels.size())
            return false;
        std::uint8_t count = pixels[at];
        std::uint8_t value = pixels[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                pen.Put(RleIndex(bits, value, i));
            continue;
        }
        if (value == 0) {
            pen.x = 0;
            ++pen.row;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (!RleDelta(pixels, at, pen))
                return false;
        } else if (!RleLiteral(pixels, at, bits, value, pen)) {
            return false;
        }
        if (pen.row >= out.height)
            break;
    }
    return true;
}

// The channels of a 16- or 32-bit pixel: the file's masks, or without them
// 5-5-5 and 8-8-8, neither with alpha.
struct Channels {
    Channel red;
    Channel green;
    Channel blue;
    Channel alpha;
};

Channels ChannelsOf(const Header& header)
{
    std::uint32_t default_masks[4] = { 0x7C00, 0x03E0, 0x001F, 0 };
    if (header.bits == 32 && !header.has_masks) {
        default_masks[0] = 0x00FF0000;
        default_masks[1] = 0x0000FF00;
        default_masks[2] = 0x000000FF;
    }
    const std::uint32_t* masks = header.has_masks ? header.masks : default_masks;
    return Channels { Channel(masks[0]), Channel(masks[1]), Channel(masks[2]), Channel(masks[3]) };
}

// What the alpha of the rows decoded so far held: some value other than 0,
// some other than 255.
struct AlphaSeen {
    std::uint32_t any_bits { 0 };
    std::uint32_t all_bits { 0xFF };

    void Note(std::uint32_t alpha) { NoteRow(alpha, alpha); }
    // A row whose alphas ORed give `any` and ANDed give `all`.
    void NoteRow(std::uint32_t any, std::uint32_t all)
    {
        any_bits |= any;
        all_bits &= all;
    }
    bool AnyNonZero() const { return any_bits != 0; }
    bool AnyTranslucent() const { return all_bits != 0xFF; }
};

// Whether 32-bit pixels are laid out as the decoded ones are, 0xAARRGGBB in
// the host's order, with or without alpha: their rows are then copied.
bool IsNativeLayout(const Header& header, const Channels& channels)
{
    return std::endian::native == std::endian::little && header.bits == 32 && channels.red.mask == 0x00FF0000
        && channels.green.mask == 0x0000FF00 && channels.blue.mask == 0x000000FF
        && (channels.alpha.mask == 0xFF000000 || channels.alpha.mask == 0);
}

void DecodeIndexedRow(const std::uint8_t* src, std::uint32_t* dst, int width, int bits, const Palette& palette)
{
    for (int x = 0; x < width; ++x) {
        switch (bits) {
        case 1:
            dst[x] = palette[(src[x / 8] >> (7 - x % 8)) & 1];
            break;
        case 4:
            dst[x] = palette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
            break;
        default:
            dst[x] = palette[src[x]];
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The pixels of a row four at a time; how many were done. Each group reads
// sixteen bytes for the twelve it uses, so a group is taken only while the
// row holds six pixels from its start.
[[gnu::target("ssse3")]] int DecodeRgbQuads(const std::uint8_t* src, std::uint32_t* dst, int width)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000));
    int x = 0;
    for (; x + 6 <= width; x += 4) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * static_cast<std::size_t>(x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(_mm_shuffle_epi8(bytes, spread), opaque));
    }
    return x;
}
#endif

// Blue, green and red bytes widened to opaque 0xAARRGGBB. A background
// picture is one of these, hundreds of thousands of pixels decoded before
// the first paint: on x86-64 processors with SSSE3 four pixels are spread
// by one byte shuffle.
void DecodeRgbRow(const std::uint8_t* src, std::uint32_t* dst, int width)
{
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool has_ssse3 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    if (has_ssse3)
        x = DecodeRgbQuads(src, dst, width);
#endif
    for (src += 3 * static_cast<std::size_t>(x); x < width; ++x, src += 3)
        dst[x] = 0xFF000000 | (static_cast<std::uint32_t>(src[2]) << 16) | (static_cast<std::uint32_t>(src[1]) << 8)
            | src[0];
}

void DecodeNativeRow(
    const std::uint8_t* src, std::uint32_t* dst, int width, bool with_alpha, AlphaSeen& alpha)
{
    std::memcpy(dst, src, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
    if (!with_alpha) {
        for (int x = 0; x < width; ++x)
            dst[x] |= 0xFF000000;
        return;
    }
    std::uint32_t any = 0;
    std::uint32_t all = 0xFFFFFFFF;
    for (int x = 0; x < width; ++x) {
        any |= dst[x];
        all &= dst[x];
    }
    alpha.NoteRow(any >> 24, all >> 24);
}

void DecodeMaskedRow(const std::uint8_t* src, std::uint32_t* dst, int width, int bits, const Channels& channels,
    AlphaSeen& alpha)
{
    const std::size_t bytes = static_cast<std::size_t>(width) * (bits / 8);
    for (int x = 0; x < width; ++x) {
        std::uint32_t value = bits == 16 ? U16(Bytes(src, bytes), 2 * static_cast<std::size_t>(x))
                                         : U32(Bytes(src, bytes), 4 * static_cast<std::size_t>(x));
        std::uint32_t a = channels.alpha.mask ? channels.alpha.Take(value) : 255;
        alpha.Note(a);
        dst[x] = (a << 24) | (channels.red.Take(value) << 16) | (channels.green.Take(value) << 8)
            | channels.blue.Take(value);
    }
}

// One row of an uncompressed picture, `width` pixels; what its alpha held
// is added to `alpha`.
void DecodePlainRow(const std::uint8_t* src, std::uint32_t* dst, int width, const Header& header,
    const Palette& palette, const Channels& channels, AlphaSeen& alpha)
{
    if (header.bits <= 8)
        DecodeIndexedRow(src, dst, width, header.bits, palette);
    else if (header.bits == 24)
        DecodeRgbRow(src, dst, width);
    else if (IsNativeLayout(header, channels))
        DecodeNativeRow(src, dst, width, channels.alpha.mask != 0, alpha);
    else
        DecodeMaskedRow(src, dst, width, header.bits, channels, alpha);
}

// Rows [first, first + count) of an uncompressed picture, from `pixels`,
// which begins with the first of them; what their alpha held is added to
// `alpha`.
void DecodePlainRows(Bytes pixels, int first, int count, std::size_t stride, const Header& header,
    const Palette& palette, const Channels& channels, DecodedImage& out, AlphaSeen& alpha)
{
    for (int row = first; row < first + count; ++row) {
        const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(row - first) * stride;
        DecodePlainRow(src, PictureRow(out, header.top_down, row), out.width, header, palette, channels, alpha);
    }
}

// Many writers declare an alpha mask and leave every alpha byte 0: such a
// picture is opaque.
void SettleAlpha(const AlphaSeen& alpha, DecodedImage& out)
{
    if (!alpha.AnyNonZero()) {
        for (std::uint32_t& pixel : out.pixels)
            pixel |= 0xFF000000;
    } else {
        out.has_alpha = alpha.AnyTranslucent();
    }
}

}

bool BmpDecoder::DeclaredSize(Bytes data, unsigned& width, unsigned& height)
{
    Header header;
    if (!ReadHeader(data, header))
        return false;
    SizeOf(header, width, height);
    return true;
}

namespace {

// Reads and checks everything that comes before the rows, from the file's
// first bytes and its size: the header, the masks and the palette must lie
// in `head`, and rows without compression must all be in the file (a cut
// one is refused before room is made for a picture it cannot fill). Every
// check only ever passes more often with more of the file, so what passes
// on the first bytes passes on the whole file alike.
bool ReadLayout(Bytes head, std::uint64_t file_size, Header& header, Palette& palette)
{
    if (!ReadHeader(head, header) || !SizeAcceptable(header) || !FormatSupported(header))
        return false;
    if (!ReadPalette(head, header, palette))
        return false;
    if (header.data_offset >= file_size)
        return false;
    if (!IsRle(header) && (file_size - header.data_offset) / StrideOf(header) < static_cast<std::uint64_t>(header.height))
        return false;
    return true;
}

// The rows of an uncompressed picture as `read` hands them over, a few at a
// time: `read` fills a buffer with the next bytes of the rows and tells how
// many it gave, 0 once none are left. False when they end early.
bool DecodePlain(const Header& header, const Palette& palette,
    const std::function<std::size_t(std::uint8_t*, std::size_t)>& read, DecodedImage& out)
{
    MakeRoom(header, palette, false, out);
    Channels channels = ChannelsOf(header);
    AlphaSeen alpha;
    const std::size_t stride = StrideOf(header);
    // A piece of about this many bytes, and at least a row.
    constexpr std::size_t kPiece = 64 * 1024;
    const int rows_a_piece = static_cast<int>(std::max<std::size_t>(1, kPiece / stride));
    std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[stride * static_cast<std::size_t>(std::min(rows_a_piece, out.height))]);
    for (int first = 0; first < out.height; first += rows_a_piece) {
        const int count = std::min(rows_a_piece, out.height - first);
        const std::size_t wanted = stride * static_cast<std::size_t>(count);
        std::size_t got = 0;
        while (got < wanted) {
            std::size_t more = read(piece.get() + got, wanted - got);
            if (more == 0)
                return false;
            got += more;
        }
        DecodePlainRows(Bytes(piece.get(), wanted), first, count, stride, header, palette, channels, out, alpha);
    }
    if (channels.alpha.mask)
        SettleAlpha(alpha, out);
    return true;
}

// A reader of rows that lie in memory.
std::function<std::size_t(std::uint8_t*, std::size_t)> ReaderOf(Bytes rows)
{
    return [rows, at = std::size_t { 0 }](std::uint8_t* buffer, std::size_t wanted) mutable {
        std::size_t count = std::min(wanted, rows.size() - at);
        std::memcpy(buffer, rows.data() + at, count);
        at += count;
        return count;
    };
}

}

struct BmpRows::Layout {
    Header header;
    Palette palette;
};

std::optional<BmpRows> BmpRows::Check(Bytes head, std::uint64_t file_size)
{
    auto layout = std::make_shared<Layout>();
    if (!ReadLayout(head, file_size, layout->header, layout->palette) || IsRle(layout->header))
        return std::nullopt;
    return BmpRows(std::move(layout));
}

std::uint64_t BmpRows::offset() const
{
    return m_layout->header.data_offset;
}

std::size_t BmpRows::size() const
{
    return StrideOf(m_layout->header) * static_cast<std::size_t>(m_layout->header.height);
}

int BmpRows::width() const
{
    return static_cast<int>(m_layout->header.width);
}

int BmpRows::height() const
{
    return static_cast<int>(m_layout->header.height);
}

bool BmpRows::Decode(Bytes rows, DecodedImage& out) const
{
    return rows.size() >= size() && Decode(ReaderOf(rows), out);
}

bool BmpRows::Decode(const std::function<std::size_t(std::uint8_t*, std::size_t)>& read, DecodedImage& out) const
{
    return DecodePlain(m_layout->header, m_layout->palette, read, out);
}

bool BmpRows::opaque() const
{
    const Header& header = m_layout->header;
    return header.bits <= 24 || ChannelsOf(header).alpha.mask == 0;
}

bool BmpRows::DecodeRows(const ReadAt& read_at, int first, int count, int first_column, int columns,
    const std::function<std::uint32_t*(int)>& row_out) const
{
    const Header& header = m_layout->header;
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    if (!opaque() || first < 0 || count <= 0 || first + count > height || first_column < 0 || columns <= 0
        || first_column + columns > width)
        return false;
    const Channels channels = ChannelsOf(header);
    AlphaSeen unused;
    const std::size_t stride = StrideOf(header);
    constexpr std::size_t kPiece = 64 * 1024;
    const int rows_a_piece = static_cast<int>(std::max<std::size_t>(1, kPiece / stride));
    std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[stride * static_cast<std::size_t>(std::min(rows_a_piece, count))]);
    // A row is decoded whole, into the destination itself when it takes
    // the whole row.
    std::unique_ptr<std::uint32_t[]> whole_row(columns < width ? new std::uint32_t[static_cast<std::size_t>(width)] : nullptr);
    // The file's rows of the picture's rows [first, first + count) lie
    // together, bottom-up files in the opposite order.
    const int file_first = header.top_down ? first : height - (first + count);
    for (int done = 0; done < count; done += rows_a_piece) {
        const int rows = std::min(rows_a_piece, count - done);
        const int file_row = file_first + done;
        const std::size_t wanted = stride * static_cast<std::size_t>(rows);
        std::size_t got = 0;
        while (got < wanted) {
            std::size_t more = read_at(header.data_offset + static_cast<std::uint64_t>(file_row) * stride + got,
                piece.get() + got, wanted - got);
            if (more == 0)
                return false;
            got += more;
        }
        for (int i = 0; i < rows; ++i) {
            const int picture_row = header.top_down ? file_row + i : height - 1 - (file_row + i);
            const std::uint8_t* src = piece.get() + static_cast<std::size_t>(i) * stride;
            std::uint32_t* target = row_out(picture_row);
            std::uint32_t* dst = whole_row ? whole_row.get() : target;
            DecodePlainRow(src, dst, width, header, m_layout->palette, channels, unused);
            for (int x = 0; x < columns; ++x)
                target[x] = dst[first_column + x] & 0x00FFFFFF;
        }
    }
    return true;
}

bool BmpDecoder::Decode(Bytes data, DecodedImage& out)
{
    Header header;
    Palette palette;
    if (!ReadLayout(data, data.size(), header, palette))
        return false;
    Bytes pixels = data.subspan(header.data_offset);
    if (!IsRle(header))
        return DecodePlain(header, palette, ReaderOf(pixels), out);
    MakeRoom(header, palette, true, out);
    return DecodeRle(pixels, header.bits, palette, out);
}

}

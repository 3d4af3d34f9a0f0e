#include "platform/picture/Image.h"

#include "platform/core/HandleTable.h"
#include "platform/files/CeStdio.h"
#include "platform/files/FileApi.h"
#include "platform/gdi/GdiAccess.h"
#include "platform/picture/BmpDecoder.h"
#include "platform/picture/JpegDecoder.h"
#include "platform/picture/PngCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ce {

namespace {

// No picture file of the terminal comes near this size.
constexpr long kMaxFileSize = 64L * 1024 * 1024;

// `pixel` over `under` with coverage `alpha` (0..255), red and blue in one
// multiplication and green in another; the division by 255 is exact.
inline std::uint32_t Blend(std::uint32_t pixel, std::uint32_t under, std::uint32_t alpha)
{
    std::uint32_t inverse = 255 - alpha;
    std::uint32_t red_blue = (pixel & 0x00FF00FF) * alpha + (under & 0x00FF00FF) * inverse + 0x00800080;
    red_blue = ((red_blue + ((red_blue >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    std::uint32_t green = (pixel & 0x0000FF00) * alpha + (under & 0x0000FF00) * inverse + 0x00008000;
    green = ((green + ((green >> 8) & 0x0000FF00)) >> 8) & 0x0000FF00;
    return red_blue | green;
}

// Pixels blended over what is there, each with its own coverage; blending
// is exact at 0 and 255, so a stretch that holds some of either gives the
// same pixels as leaving them out or copying them. Four pixels at a time
// where the processor has 16-bit lanes to spare (SSE2 on x86-64), with the
// same arithmetic per channel as Blend.
[[gnu::always_inline]] inline void BlendRow(
    std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, std::size_t count)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    // Two pixels, one 16-bit lane a channel: each channel's coverage is its
    // pixel's alpha lane, spread over the pixel's four lanes.
    auto blend_two = [&](__m128i pixel, __m128i under) {
        __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixel, 0xFF), 0xFF);
        __m128i sum = _mm_add_epi16(
            _mm_add_epi16(_mm_mullo_epi16(pixel, alpha), _mm_mullo_epi16(under, _mm_sub_epi16(full, alpha))), half);
        return _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
    };
    for (; i + 4 <= count; i += 4) {
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i low = blend_two(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi8(under, zero));
        __m128i high = blend_two(_mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi8(under, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(_mm_packus_epi16(low, high), colour));
    }
#endif
    for (; i < count; ++i)
        dst[i] = Blend(src[i], dst[i], src[i] >> 24);
}

// Opaque pixels of a picture with alpha, in the surfaces' own form.
[[gnu::always_inline]] inline void CopyOpaque(
    std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        dst[i] = src[i] & 0x00FFFFFF;
}

// A row of a picture with alpha drawn by its spans inside [left, right),
// the picture's column 0 at x: copied or blended, and nothing between them.
template <typename Span>
[[gnu::always_inline]] inline void DrawSpansInline(
    std::uint32_t* dst, const std::uint32_t* src, std::span<const Span> spans, LONG x, LONG left, LONG right)
{
    for (const Span& span : spans) {
        const LONG from = std::max<LONG>(x + span.begin, left);
        const LONG to = std::min<LONG>(x + span.end, right);
        if (from >= to)
            continue;
        if (span.copy)
            CopyOpaque(dst + from, src + (from - x), static_cast<std::size_t>(to - from));
        else
            BlendRow(dst + from, src + (from - x), static_cast<std::size_t>(to - from));
    }
}

template <typename Span>
void DrawSpans(std::uint32_t* dst, const std::uint32_t* src, std::span<const Span> spans, LONG x, LONG left, LONG right)
{
    DrawSpansInline(dst, src, spans, x, left, right);
}

// Most of a frame's pixels pass through the spans of its pictures: on
// x86-64 processors with AVX2 a copy of the loop built for it draws them.
// (A choice the loader made, through an indirect function, would run
// before the sanitizers are set up.)
#if defined(__x86_64__) && defined(__GNUC__)
template <typename Span>
[[gnu::target("avx2")]] void DrawSpansWide(
    std::uint32_t* dst, const std::uint32_t* src, std::span<const Span> spans, LONG x, LONG left, LONG right)
{
    DrawSpansInline(dst, src, spans, x, left, right);
}

bool HasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

// Runs shorter than this stay inside the blended stretch around them: a
// call per few pixels would cost more than blending them.
constexpr int kShortestRun = 8;

// The spans of one row: opaque runs of kShortestRun pixels and more are
// copied, transparent ones as long are left out, and the rest is blended.
template <typename Span>
void AddRowSpans(const std::uint32_t* row, int width, std::vector<Span>& spans)
{
    auto run_end = [&](int x, std::uint32_t alpha) {
        while (x < width && (row[x] >> 24) == alpha)
            ++x;
        return x;
    };
    int blend_from = -1;
    auto close_blend = [&](int at) {
        if (blend_from >= 0 && at > blend_from)
            spans.push_back(Span { static_cast<std::uint16_t>(blend_from), static_cast<std::uint16_t>(at), false });
        blend_from = -1;
    };
    for (int x = 0; x < width;) {
        std::uint32_t alpha = row[x] >> 24;
        int end = (alpha == 0 || alpha == 0xFF) ? run_end(x, alpha) : x + 1;
        if (alpha == 0xFF && end - x >= kShortestRun) {
            close_blend(x);
            spans.push_back(Span { static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(end), true });
        } else if (alpha == 0 && end - x >= kShortestRun) {
            close_blend(x);
        } else if (blend_from < 0) {
            blend_from = x;
        }
        x = end;
    }
    close_blend(width);
}

// A file's bytes, in room that was not cleared before they were read in.
class FileBytes {
public:
    explicit FileBytes(std::size_t capacity)
        : m_bytes(capacity ? new std::uint8_t[capacity] : nullptr)
        , m_capacity(capacity)
    {
    }

    std::uint8_t* data() { return m_bytes.get(); }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    void Resize(std::size_t size) { m_size = size; }
    void Reserve(std::size_t capacity)
    {
        if (capacity <= m_capacity)
            return;
        FileBytes larger(capacity);
        if (m_size)
            std::memcpy(larger.data(), data(), m_size);
        larger.m_size = m_size;
        *this = std::move(larger);
    }
    operator Bytes() const { return Bytes(m_bytes.get(), m_size); }

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_capacity { 0 };
    std::size_t m_size { 0 };
};

std::optional<FileBytes> ReadWholeFile(LPCWSTR path)
{
    if (!path)
        return std::nullopt;
    std::unique_ptr<FILE, int (*)(FILE*)> file(ce_wfopen(path, u"rb"), &std::fclose);
    if (!file)
        return std::nullopt;
    // The size the file says is read in one request, and a file that grew
    // meanwhile on to its end.
    std::size_t said = 0;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        long size = std::ftell(file.get());
        if (size > kMaxFileSize)
            return std::nullopt;
        said = size > 0 ? static_cast<std::size_t>(size) : 0;
        std::rewind(file.get());
    }
    FileBytes bytes(said + 1);
    while (true) {
        if (bytes.size() == bytes.capacity())
            bytes.Reserve(2 * bytes.capacity());
        std::size_t count = std::fread(bytes.data() + bytes.size(), 1, bytes.capacity() - bytes.size(), file.get());
        if (count == 0)
            break;
        bytes.Resize(bytes.size() + count);
        if (bytes.size() > static_cast<std::size_t>(kMaxFileSize))
            return std::nullopt;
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

// The file a bitmap's rows are read from when it is first drawn.
struct Image::PendingRows {
    explicit PendingRows(HANDLE opened)
        : file(opened)
    {
    }
    ~PendingRows() { CloseHandle(file); }
    PendingRows(const PendingRows&) = delete;
    PendingRows& operator=(const PendingRows&) = delete;

    bool Seek(std::uint64_t offset) const
    {
        LONG high = static_cast<LONG>(offset >> 32);
        return SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN)
            != INVALID_SET_FILE_POINTER
            || GetLastError() == ERROR_SUCCESS;
    }

    // Up to `wanted` bytes from where the file stands; how many were read.
    std::size_t ReadOn(std::uint8_t* buffer, std::size_t wanted) const
    {
        DWORD got = 0;
        if (!ReadFile(file, buffer, static_cast<DWORD>(wanted), &got, nullptr))
            return 0;
        return got;
    }

    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t wanted) const
    {
        return Seek(offset) ? ReadOn(buffer, wanted) : 0;
    }

    // The rows decoded as they are read; false when the file no longer
    // holds them all.
    bool Read(const BmpRows& layout, DecodedImage& out) const
    {
        return Seek(layout.offset())
            && layout.Decode([this](std::uint8_t* buffer, std::size_t wanted) { return ReadOn(buffer, wanted); }, out);
    }

    HANDLE file;
    std::optional<BmpRows> rows;
};

Image::Check Image::CheckRowsLater(LPCWSTR path)
{
    if (!path)
        return Check::Fails;
    HANDLE file = CreateFileW(
        path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Check::Fails;
    auto pending = std::make_shared<PendingRows>(file);
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        return Check::Now;
    const std::uint64_t size = (static_cast<std::uint64_t>(high) << 32) | low;
    if (size > static_cast<std::uint64_t>(kMaxFileSize))
        return Check::Fails;
    std::uint8_t head[BmpRows::kHeadBytes];
    DWORD got = 0;
    if (!ReadFile(file, head, static_cast<DWORD>(std::min<std::uint64_t>(size, sizeof head)), &got, nullptr))
        return Check::Now;
    pending->rows = BmpRows::Check(Bytes(head, got), size);
    if (!pending->rows)
        return Check::Now;
    m_image.width = pending->rows->width();
    m_image.height = pending->rows->height();
    m_format = FormatBmp;
    m_pending = std::move(pending);
    return Check::Later;
}

const DecodedImage& Image::Decoded() const
{
    if (!m_pending)
        return m_image;
    std::shared_ptr<PendingRows> pending = std::move(m_pending);
    DecodedImage decoded;
    if (pending->Read(*pending->rows, decoded))
        Keep(std::move(decoded), FormatBmp);
    else
        LoseRows();
    return m_image;
}

void Image::LoseRows() const
{
    // The file lost rows after it was checked: the picture shows nothing
    // from now on, like one that never loaded.
    m_pending.reset();
    m_image = DecodedImage();
    m_format = FormatUnknown;
}

bool Image::Load(LPCWSTR path, int format)
{
    Destroy();
    if (format == FormatBmp) {
        Check check = CheckRowsLater(path);
        if (check != Check::Now)
            return check == Check::Later;
    }
    auto bytes = ReadWholeFile(path);
    if (!bytes)
        return false;
    DecodedImage decoded;
    if (DecodeAs(*bytes, format, decoded)) {
        Keep(std::move(decoded), format);
        return true;
    }
    // Automatic detection reads the file afresh, as the kit did.
    bytes = ReadWholeFile(path);
    if (!bytes)
        return false;
    for (int candidate : { FormatBmp, FormatJpeg, FormatPng }) {
        decoded = DecodedImage();
        if (DecodeAs(*bytes, candidate, decoded)) {
            Keep(std::move(decoded), candidate);
            return true;
        }
    }
    return false;
}

void Image::Keep(DecodedImage decoded, int format) const
{
    // An opaque picture is kept in the surfaces' own pixel form, so that
    // drawing it unscaled copies whole rows.
    if (!decoded.has_alpha) {
        for (std::uint32_t& pixel : decoded.pixels)
            pixel &= 0x00FFFFFF;
    }
    m_image = std::move(decoded);
    m_format = format;
    m_spans.clear();
    m_row_spans.clear();
}

std::span<const Image::Span> Image::RowSpans(int row) const
{
    if (m_row_spans.empty()) {
        m_row_spans.reserve(static_cast<std::size_t>(m_image.height) + 1);
        for (int y = 0; y < m_image.height; ++y) {
            m_row_spans.push_back(static_cast<std::uint32_t>(m_spans.size()));
            AddRowSpans(m_image.pixels.data() + static_cast<std::size_t>(y) * m_image.width, m_image.width, m_spans);
        }
        m_row_spans.push_back(static_cast<std::uint32_t>(m_spans.size()));
    }
    const std::size_t first = m_row_spans[static_cast<std::size_t>(row)];
    const std::size_t last = m_row_spans[static_cast<std::size_t>(row) + 1];
    return std::span<const Span>(m_spans.data() + first, last - first);
}

void Image::Destroy()
{
    m_pending.reset();
    m_drawn_from_file = false;
    m_image = DecodedImage();
    m_spans.clear();
    m_row_spans.clear();
    m_format = FormatUnknown;
}

std::optional<bool> Image::DrawFromFile(HDC hdc, int x, int y, int width, int height) const
{
    if (!m_pending || m_drawn_from_file || !m_pending->rows->opaque())
        return std::nullopt;
    if ((width >= 0 && width != m_image.width) || (height >= 0 && height != m_image.height))
        return std::nullopt;
    auto dc = DcFromHandle(hdc);
    Surface* target = dc ? dc->surface() : nullptr;
    if (!target)
        return std::nullopt;
    // A screen's background, drawn once at start and rarely again: the
    // first paint needs no room for a copy of it nor a pass to make one.
    m_drawn_from_file = true;
    const RECT dest { x, y, x + m_image.width, y + m_image.height };
    Region clip = dc->EffectiveClip();
    clip.Intersect(dest);
    const PendingRows& pending = *m_pending;
    auto read_at = [&pending](std::uint64_t offset, std::uint8_t* buffer, std::size_t wanted) {
        return pending.ReadAt(offset, buffer, wanted);
    };
    for (const RECT& piece : clip.rects()) {
        target->WillOverwrite(piece);
        bool read = pending.rows->DecodeRows(read_at, static_cast<int>(piece.top - y),
            static_cast<int>(piece.bottom - piece.top), static_cast<int>(piece.left - x),
            static_cast<int>(piece.right - piece.left),
            [&](int row) { return target->Row(static_cast<int>(row + y)) + piece.left; });
        if (!read) {
            LoseRows();
            return false;
        }
        dc->NoteDrawn(piece);
    }
    return true;
}

bool Image::Draw(HDC hdc, int x, int y, int width, int height) const
{
    if (std::optional<bool> drawn = DrawFromFile(hdc, x, y, width, height))
        return *drawn;
    Decoded();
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
    const bool same_width = width == m_image.width;
    const bool blend = m_image.has_alpha;
    std::vector<int> columns;
    if (!same_width) {
        columns.resize(static_cast<std::size_t>(bounds.right - bounds.left));
        for (LONG c = bounds.left; c < bounds.right; ++c)
            columns[c - bounds.left] = static_cast<int>(static_cast<std::int64_t>(c - x) * m_image.width / width);
    }

    for (const RECT& piece : clip.rects()) {
        if (!blend)
            target->WillOverwrite(piece);
        // An opaque picture as wide as the surface, unscaled, over whole
        // rows: its rows and the surface's lie alike, one copy.
        if (!blend && same_width && height == m_image.height && x == 0 && piece.left == 0
            && piece.right == target->width() && m_image.width == target->width()) {
            std::memcpy(target->Row(piece.top),
                m_image.pixels.data() + static_cast<std::size_t>(piece.top - y) * m_image.width,
                static_cast<std::size_t>(piece.bottom - piece.top) * m_image.width * sizeof(std::uint32_t));
            dc->NoteDrawn(piece);
            continue;
        }
        const bool same_height = height == m_image.height;
        for (LONG row = piece.top; row < piece.bottom; ++row) {
            // Unscaled rows are the picture's own, without a division.
            int source_row = same_height
                ? static_cast<int>(row - y)
                : static_cast<int>(static_cast<std::int64_t>(row - y) * m_image.height / height);
            const std::uint32_t* src = m_image.pixels.data() + static_cast<std::size_t>(source_row) * m_image.width;
            std::uint32_t* dst = target->Row(row);
            if (same_width && !blend) {
                // Opaque pictures keep 0x00RRGGBB pixels: a row is one copy.
                std::memcpy(dst + piece.left, src + (piece.left - x),
                    static_cast<std::size_t>(piece.right - piece.left) * sizeof(std::uint32_t));
                continue;
            }
            if (same_width && height == m_image.height) {
#if defined(__x86_64__) && defined(__GNUC__)
                if (HasAvx2()) {
                    DrawSpansWide(dst, src, RowSpans(source_row), x, piece.left, piece.right);
                    continue;
                }
#endif
                DrawSpans(dst, src, RowSpans(source_row), x, piece.left, piece.right);
                continue;
            }
            if (same_width) {
                BlendRow(dst + piece.left, src + (piece.left - x), static_cast<std::size_t>(piece.right - piece.left));
                continue;
            }
            const int* map = columns.data() - bounds.left;
            if (blend) {
                for (LONG c = piece.left; c < piece.right; ++c) {
                    std::uint32_t pixel = src[map[c]];
                    dst[c] = Blend(pixel, dst[c], pixel >> 24);
                }
            } else {
                for (LONG c = piece.left; c < piece.right; ++c)
                    dst[c] = src[map[c]];
            }
        }
        dc->NoteDrawn(piece);
    }
    return true;
}

}

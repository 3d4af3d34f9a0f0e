/*
 * Turns text into pixels by letting GDI draw it in a memory bitmap and reading the result back as
 * coverage. DrawText makes such a mask and has the canvas fill it with a paint, so text can take
 * gradients like any shape. TextWidth measures with the same font setup, which keeps measured and
 * drawn widths in step. Each call creates and releases its own GDI objects.
 */
#include "Text.h"

#include "platform/gdi/GdiAccess.h"
#include "platform/gdi/Surface.h"

#include <algorithm>

namespace art {

namespace {

// The Korean character set, as the launcher asks for its own fonts.
constexpr BYTE kHangulCharset = 130;

LOGFONTW LogFont(const Font& font)
{
    LOGFONTW logfont {};
    logfont.lfHeight = font.height;
    logfont.lfWeight = font.weight;
    logfont.lfCharSet = kHangulCharset;
    logfont.lfQuality = ANTIALIASED_QUALITY;
    // At most 31 characters are copied; the zeroed structure then supplies the terminator.
    std::size_t length = std::min<std::size_t>(font.face.size(), LF_FACESIZE - 1);
    std::copy_n(font.face.begin(), length, logfont.lfFaceName);
    return logfont;
}

// A memory DC with a bitmap and a font of its own, all put back and
// deleted when it goes.
class TextDc {
public:
    TextDc(int width, int height, const Font& font)
    {
        LOGFONTW logfont = LogFont(font);
        m_dc = CreateCompatibleDC(nullptr);
        // An empty box still gets a bitmap of one pixel, since GDI won't make one of zero size as
        // asked.
        m_bitmap = CreateCompatibleBitmap(m_dc, std::max(width, 1), std::max(height, 1));
        m_old_bitmap = SelectObject(m_dc, m_bitmap);
        m_font = CreateFontIndirectW(&logfont);
        m_old_font = SelectObject(m_dc, m_font);
    }
    ~TextDc()
    {
        // The old objects go back first, because GDI objects must not be deleted while selected
        // into a DC.
        SelectObject(m_dc, m_old_font);
        SelectObject(m_dc, m_old_bitmap);
        DeleteObject(m_font);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // A copy would release the same handles twice.
    TextDc(const TextDc&) = delete;
    TextDc& operator=(const TextDc&) = delete;

    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }

private:
    HDC m_dc { nullptr };
    HBITMAP m_bitmap { nullptr };
    HGDIOBJ m_old_bitmap { nullptr };
    HFONT m_font { nullptr };
    HGDIOBJ m_old_font { nullptr };
};

}

Mask TextMask(int width, int height, std::u16string_view text, const Font& font, UINT format)
{
    TextDc text_dc(width, height, font);
    RECT all { 0, 0, width, height };
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(text_dc.dc(), &all, black);
    DeleteObject(black);
    SetTextColor(text_dc.dc(), RGB(255, 255, 255));
    SetBkMode(text_dc.dc(), TRANSPARENT);
    // The length is passed because a string_view need not end in a zero.
    DrawTextW(text_dc.dc(), text.data(), static_cast<int>(text.size()), &all, format);

    Mask mask { width, height, {} };
    mask.coverage.reserve(static_cast<std::size_t>(width) * height);
    auto surface = ce::SurfaceOfBitmap(text_dc.bitmap());
    // Row by row, as the mask expects. White on black with grey smoothing gives equal channels, so
    // one is enough: 255 becomes 1.0.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            mask.coverage.push_back(((surface->Pixel(x, y) >> 8) & 0xFF) / 255.0f);
    }
    return mask;
}

int TextWidth(std::u16string_view text, const Font& font)
{
    // Measuring draws nothing, so one pixel will do.
    TextDc text_dc(1, 1, font);
    SIZE size {};
    GetTextExtentPoint32W(text_dc.dc(), text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void DrawText(
    Canvas& canvas, const RECT& rect, std::u16string_view text, const Font& font, UINT format, const Paint& paint)
{
    Mask mask = TextMask(rect.right - rect.left, rect.bottom - rect.top, text, font, format);
    canvas.FillMask(mask, rect.left, rect.top, paint);
}

}

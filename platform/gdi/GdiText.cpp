/*
 * Creates font handles, measures strings and draws them into a device context. Each call that
 * takes a DC resolves its handle first and then its font through FontOf, so bad arguments are
 * reported as ERROR_INVALID_PARAMETER before a missing font is as ERROR_INVALID_HANDLE. Text is
 * turned from wide characters into code points before the font measures it or a TextRenderer draws
 * it. DrawTextW also puts a TextLayout in between, which splits the text into lines.
 */
#include "platform/gdi/GdiApi.h"

#include "platform/core/WideString.h"
#include "platform/gdi/FontInstance.h"
#include "platform/gdi/GdiAccess.h"
#include "platform/gdi/TextLayout.h"
#include "platform/gdi/TextRenderer.h"

#include <algorithm>

namespace {

// The font selected into the DC, or the system font; null when no face at
// all could be opened.
std::shared_ptr<ce::FontInstance> FontOf(ce::DeviceContext& dc)
{
    // The DC holds a handle and not the object, so the font is looked up afresh on every call, and
    // a handle that gives no font falls through to the system font.
    auto font = ce::GdiObjectTable::Instance().Get<ce::FontObject>(dc.attributes().font);
    if (!font)
        font = ce::GdiObjectTable::Instance().Get<ce::FontObject>(ce::GdiObjectTable::Instance().Stock(SYSTEM_FONT));
    auto instance = font ? font->Instance() : nullptr;
    // An instance that is there but not valid counts as none, which leaves callers a single null
    // check.
    return instance && instance->valid() ? instance : nullptr;
}

}

using ce::DcFromHandle;
using ce::GdiObjectTable;

HFONT CreateFontIndirectW(const LOGFONTW* logfont)
{
    if (!logfont) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The description is copied into the object, so the caller may reuse its structure at once. No
    // face is opened here; that waits for the first Instance().
    return static_cast<HFONT>(GdiObjectTable::Instance().Add(std::make_shared<ce::FontObject>(*logfont)));
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics)
{
    auto dc = DcFromHandle(hdc);
    if (!dc || !metrics)
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    auto font = FontOf(*dc);
    if (!font)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    // Looked up apart from FontOf, which may have fallen back to the system font. When the DC's
    // own handle names no font, this is null and the weight and character set below take their
    // defaults.
    auto object = GdiObjectTable::Instance().Get<ce::FontObject>(dc->attributes().font);
    *metrics = TEXTMETRICW {};
    metrics->tmHeight = font->height();
    metrics->tmAscent = font->ascent();
    metrics->tmDescent = font->descent();
    metrics->tmInternalLeading = font->internal_leading();
    metrics->tmAveCharWidth = font->AverageWidth();
    metrics->tmMaxCharWidth = font->MaxWidth();
    metrics->tmWeight = object ? object->logfont().lfWeight : FW_NORMAL;
    metrics->tmDigitizedAspectX = 96;
    metrics->tmDigitizedAspectY = 96;
    metrics->tmFirstChar = u' ';
    metrics->tmLastChar = 0xFFFC;
    metrics->tmDefaultChar = u'?';
    metrics->tmBreakChar = u' ';
    metrics->tmCharSet = object ? object->logfont().lfCharSet : DEFAULT_CHARSET;
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, SIZE* size)
{
    auto dc = DcFromHandle(hdc);
    // A null text passes only with a length of zero. A negative length is refused here, while
    // DrawTextW takes it as "up to the terminator".
    if (!dc || !size || length < 0 || (!text && length > 0))
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    auto font = FontOf(*dc);
    if (!font)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    std::u32string points = ce::CodePointsFromWide(text, static_cast<std::size_t>(length));
    // The end is points.size() and not length, because a surrogate pair is two wide characters but
    // one code point.
    size->cx = font->Measure(points, 0, points.size());
    size->cy = font->height();
    return TRUE;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const int*)
{
    auto dc = DcFromHandle(hdc);
    if (!dc || (!text && length > 0))
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    auto font = FontOf(*dc);
    if (!font)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    ce::Region clip = dc->EffectiveClip();
    if (rect && (options & ETO_CLIPPED))
        clip.Intersect(*rect);
    // The fill starts from the DC's clip again, as it stays within the rectangle even without
    // ETO_CLIPPED, when the text may run past it. It comes before the text, which would otherwise
    // be painted over.
    if (rect && (options & ETO_OPAQUE) && dc->surface()) {
        ce::Region fill = dc->EffectiveClip();
        fill.Intersect(*rect);
        for (const RECT& piece : fill.rects()) {
            dc->surface()->Fill(piece, ce::Surface::PixelFromColor(dc->attributes().bk_color));
            dc->NoteDrawn(piece);
        }
    }
    std::u32string points = ce::CodePointsFromWide(text, length);
    ce::TextRenderer(*dc, *font, clip).DrawRun(points, 0, points.size(), x, y);
    return TRUE;
}

int DrawTextW(HDC hdc, LPCWSTR text, int length, LPRECT rect, UINT format)
{
    auto dc = DcFromHandle(hdc);
    if (!dc || !rect || (!text && length != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto font = FontOf(*dc);
    if (!font) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Any negative length, not just -1, means a terminated string; the check above has already
    // refused a null text for it.
    std::size_t count = length < 0 ? ce::WideLength(text) : static_cast<std::size_t>(length);
    std::u32string points = ce::CodePointsFromWide(text, count);
    std::vector<std::size_t> underlined;
    if (!(format & DT_NOPREFIX))
        points = ce::TextLayout::StripPrefixes(points, underlined);
    // Vertical placement needs a single line, as on Win32.
    if (!(format & DT_SINGLELINE))
        format &= ~(DT_VCENTER | DT_BOTTOM);
    else
        format &= ~DT_WORDBREAK;

    int line_height = font->height();
    ce::TextLayout layout(*font, points, format, rect->right - rect->left);
    const auto& lines = layout.lines();

    // Only measures: left and top stay, right and bottom move, and nothing is drawn. With top 10,
    // a line height of 16 and three lines, bottom becomes 58 and 48 is returned.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, line.width);
        rect->right = rect->left + widest;
        rect->bottom = rect->top + line_height * static_cast<int>(lines.size());
        return line_height * static_cast<int>(lines.size());
    }

    int y = rect->top;
    // With top 10, bottom 50 and a line height of 16, y is 10 + 20 - 8 = 22. A line taller than
    // the rectangle starts above its top.
    if (format & DT_VCENTER)
        y = rect->top + (rect->bottom - rect->top) / 2 - line_height / 2;
    else if (format & DT_BOTTOM)
        y = rect->bottom - line_height;

    ce::Region clip = dc->EffectiveClip();
    if (!(format & DT_NOCLIP))
        clip.Intersect(*rect);
    ce::TextRenderer renderer(*dc, *font, clip);
    for (const auto& line : lines) {
        int x = rect->left;
        if (format & DT_CENTER)
            x = (rect->left + rect->right - line.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - line.width;
        std::vector<std::size_t> marks;
        // Marks index the whole text, as line.begin and line.end do, so they are passed on
        // unshifted. The end is exclusive, which gives a mark to one line at most.
        for (std::size_t mark : underlined) {
            if (mark >= line.begin && mark < line.end)
                marks.push_back(mark);
        }
        renderer.DrawRun(points, line.begin, line.end, x, y, marks);
        // With top 0, bottom 40 and a line height of 16, y goes 16, 32, 48: the third line is
        // still drawn, cut by the clip, and 48 is returned.
        y += line_height;
        // Output stops after the first line that crosses the bottom.
        if (!(format & DT_NOCLIP) && y > rect->bottom)
            break;
    }
    // The height drawn; with vertical placement, the offset from the top of
    // the rectangle to the bottom of the text.
    return y - rect->top;
}

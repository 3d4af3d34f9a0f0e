#include "platform/gdi/GdiApi.h"

#include "platform/gdi/FontInstance.h"
#include "platform/gdi/GdiAccess.h"
#include "platform/gdi/TextLayout.h"
#include "platform/gdi/TextRenderer.h"

#include "platform/core/WideString.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ce {

std::shared_ptr<DeviceContext> DcFromHandle(HDC hdc)
{
    return DeviceContextTable::Instance().Get(hdc);
}

HDC CreateWindowDC(std::shared_ptr<Surface> surface, const Region& clip, std::function<void(const RECT&)> on_release)
{
    auto dc = std::make_shared<DeviceContext>(DeviceContext::Kind::Window);
    dc->SetSurface(std::move(surface));
    dc->SetClip(clip);
    dc->font = GdiObjectTable::Instance().Stock(SYSTEM_FONT);
    dc->brush = GdiObjectTable::Instance().Stock(WHITE_BRUSH);
    dc->on_drawn = std::move(on_release);
    return DeviceContextTable::Instance().Add(std::move(dc));
}

void ReleaseWindowDC(HDC hdc)
{
    auto dc = DeviceContextTable::Instance().Remove(hdc);
    if (dc && dc->on_drawn)
        dc->on_drawn(dc->drawn());
}

std::shared_ptr<Surface> SurfaceOfBitmap(HBITMAP bitmap)
{
    auto object = GdiObjectTable::Instance().Get<BitmapObject>(bitmap);
    return object ? object->surface() : nullptr;
}

std::shared_ptr<Surface> SurfaceOfDC(HDC hdc)
{
    auto dc = DcFromHandle(hdc);
    return dc ? dc->shared_surface() : nullptr;
}

namespace {

std::shared_ptr<FontInstance> FontOf(DeviceContext& dc)
{
    auto font = GdiObjectTable::Instance().Get<FontObject>(dc.font);
    if (!font)
        font = GdiObjectTable::Instance().Get<FontObject>(GdiObjectTable::Instance().Stock(SYSTEM_FONT));
    auto instance = font ? font->Instance() : nullptr;
    return instance && instance->valid() ? instance : nullptr;
}

}

}

using ce::DcFromHandle;
using ce::GdiObjectTable;

HDC CreateCompatibleDC(HDC hdc)
{
    if (hdc && !DcFromHandle(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto dc = std::make_shared<ce::DeviceContext>(ce::DeviceContext::Kind::Memory);
    GdiObjectTable& objects = GdiObjectTable::Instance();
    dc->bitmap = objects.DefaultBitmap();
    dc->SetSurface(ce::SurfaceOfBitmap(dc->bitmap));
    dc->font = objects.Stock(SYSTEM_FONT);
    dc->brush = objects.Stock(WHITE_BRUSH);
    return ce::DeviceContextTable::Instance().Add(std::move(dc));
}

BOOL DeleteDC(HDC hdc)
{
    auto dc = DcFromHandle(hdc);
    if (!dc || dc->kind() != ce::DeviceContext::Kind::Memory)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    if (auto bitmap = GdiObjectTable::Instance().Get<ce::BitmapObject>(dc->bitmap))
        bitmap->selected = false;
    ce::DeviceContextTable::Instance().Remove(hdc);
    return TRUE;
}

// Bitmaps are always 32-bit colour, whatever DC they are made for: a
// bitmap compatible with a fresh memory DC is monochrome on Win32, which no
// caller wants.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    if (!DcFromHandle(hdc) || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (static_cast<long long>(width) * height > 64LL * 1024 * 1024) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return GdiObjectTable::Instance().Add(std::make_shared<ce::BitmapObject>(std::max(width, 1), std::max(height, 1)));
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle)
{
    auto dc = DcFromHandle(hdc);
    auto object = GdiObjectTable::Instance().Get(handle);
    if (!dc || !object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    switch (object->Type()) {
    case OBJ_BITMAP: {
        // Only a memory DC takes a bitmap, and a bitmap lives in one DC.
        auto bitmap = std::static_pointer_cast<ce::BitmapObject>(object);
        if (dc->kind() != ce::DeviceContext::Kind::Memory || (bitmap->selected && dc->bitmap != handle)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        HGDIOBJ old = dc->bitmap;
        if (auto previous = GdiObjectTable::Instance().Get<ce::BitmapObject>(old))
            previous->selected = false;
        if (!bitmap->stock())
            bitmap->selected = true;
        dc->bitmap = handle;
        dc->SetSurface(bitmap->surface());
        return old;
    }
    case OBJ_FONT: {
        HGDIOBJ old = dc->font;
        dc->font = handle;
        return old;
    }
    case OBJ_BRUSH: {
        HGDIOBJ old = dc->brush;
        dc->brush = handle;
        return old;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ handle)
{
    auto object = GdiObjectTable::Instance().Get(handle);
    if (!object)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    // An object still selected into a DC stays valid, as on Win32: the
    // caller must put the old object back first.
    if (auto bitmap = std::dynamic_pointer_cast<ce::BitmapObject>(object); bitmap && bitmap->selected)
        return FALSE;
    GdiObjectTable::Instance().Remove(handle);
    return TRUE;
}

HGDIOBJ GetStockObject(int which)
{
    return GdiObjectTable::Instance().Stock(which);
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    auto dc = DcFromHandle(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_BITMAP:
        return dc->bitmap;
    case OBJ_FONT:
        return dc->font;
    case OBJ_BRUSH:
        return dc->brush;
    default:
        return nullptr;
    }
}

DWORD GetObjectType(HGDIOBJ handle)
{
    if (auto object = GdiObjectTable::Instance().Get(handle))
        return object->Type();
    if (auto dc = DcFromHandle(reinterpret_cast<HDC>(handle)))
        return dc->kind() == ce::DeviceContext::Kind::Memory ? OBJ_MEMDC : OBJ_DC;
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

int GetObjectW(HGDIOBJ handle, int size, LPVOID buffer)
{
    auto object = GdiObjectTable::Instance().Get(handle);
    if (!object)
        return 0;
    if (auto bitmap = std::dynamic_pointer_cast<ce::BitmapObject>(object)) {
        if (!buffer)
            return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        BITMAP info {};
        info.bmWidth = bitmap->surface()->width();
        info.bmHeight = bitmap->surface()->height();
        info.bmWidthBytes = info.bmWidth * 4;
        info.bmPlanes = 1;
        info.bmBitsPixel = 32;
        std::memcpy(buffer, &info, sizeof info);
        return sizeof(BITMAP);
    }
    if (auto font = std::dynamic_pointer_cast<ce::FontObject>(object)) {
        if (!buffer)
            return sizeof(LOGFONTW);
        if (size < static_cast<int>(sizeof(LOGFONTW)))
            return 0;
        std::memcpy(buffer, &font->logfont(), sizeof(LOGFONTW));
        return sizeof(LOGFONTW);
    }
    return 0;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    auto to = DcFromHandle(dest);
    auto from = DcFromHandle(source);
    if (!to || !from)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    if (rop != SRCCOPY)
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    ce::Surface* target = to->surface();
    ce::Surface* origin = from->surface();
    if (!target || !origin || width <= 0 || height <= 0)
        return TRUE;
    // Only pixels that exist in the source are copied; the rest of the
    // target is left as it was.
    RECT wanted { x, y, x + width, y + height };
    RECT source_area = ce::IntersectRects(RECT { sourceX, sourceY, sourceX + width, sourceY + height }, origin->Bounds());
    source_area = { source_area.left - sourceX + x, source_area.top - sourceY + y, source_area.right - sourceX + x,
        source_area.bottom - sourceY + y };
    wanted = ce::IntersectRects(wanted, source_area);
    bool same = target == origin;
    ce::Region clip = to->EffectiveClip();
    for (const RECT& piece : clip.rects()) {
        RECT area = ce::IntersectRects(piece, wanted);
        if (ce::IsRectEmpty(area))
            continue;
        int columns = area.right - area.left;
        int dx = sourceX - x;
        int dy = sourceY - y;
        auto copy_row = [&](LONG row) {
            std::memmove(target->Row(row) + area.left, origin->Row(row + dy) + area.left + dx,
                static_cast<std::size_t>(columns) * sizeof(std::uint32_t));
        };
        // Within one surface, copy rows in the order that never reads a
        // row already overwritten.
        if (same && dy < 0) {
            for (LONG row = area.bottom - 1; row >= area.top; --row)
                copy_row(row);
        } else {
            for (LONG row = area.top; row < area.bottom; ++row)
                copy_row(row);
        }
        to->NoteDrawn(area);
    }
    return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    return GdiObjectTable::Instance().Add(std::make_shared<ce::BrushObject>(color & 0xFFFFFF));
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH handle)
{
    auto dc = DcFromHandle(hdc);
    auto brush = GdiObjectTable::Instance().Get<ce::BrushObject>(handle);
    if (!dc || !rect || !brush)
        return 0;
    if (brush->hollow() || !dc->surface())
        return 1;
    std::uint32_t pixel = ce::Surface::PixelFromColor(brush->color());
    ce::Region clip = dc->EffectiveClip();
    for (const RECT& piece : clip.rects()) {
        RECT area = ce::IntersectRects(piece, *rect);
        if (ce::IsRectEmpty(area))
            continue;
        dc->surface()->Fill(area, pixel);
        dc->NoteDrawn(area);
    }
    return 1;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    auto dc = DcFromHandle(hdc);
    if (!dc || !dc->EffectiveClip().Contains(x, y))
        return CLR_INVALID;
    dc->surface()->SetPixel(x, y, ce::Surface::PixelFromColor(color));
    dc->NoteDrawn(RECT { x, y, x + 1, y + 1 });
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    auto dc = DcFromHandle(hdc);
    if (!dc || !dc->EffectiveClip().Contains(x, y))
        return CLR_INVALID;
    return ce::Surface::ColorFromPixel(dc->surface()->Pixel(x, y));
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    auto dc = DcFromHandle(hdc);
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->text_color, color & 0xFFFFFF);
}

COLORREF GetTextColor(HDC hdc)
{
    auto dc = DcFromHandle(hdc);
    return dc ? dc->text_color : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    auto dc = DcFromHandle(hdc);
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->bk_color, color & 0xFFFFFF);
}

COLORREF GetBkColor(HDC hdc)
{
    auto dc = DcFromHandle(hdc);
    return dc ? dc->bk_color : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode)
{
    auto dc = DcFromHandle(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(dc->bk_mode, mode);
}

int GetBkMode(HDC hdc)
{
    auto dc = DcFromHandle(hdc);
    return dc ? dc->bk_mode : 0;
}

int GetClipBox(HDC hdc, LPRECT rect)
{
    auto dc = DcFromHandle(hdc);
    if (!dc || !rect)
        return ERROR;
    ce::Region clip = dc->EffectiveClip();
    *rect = clip.Bounds();
    if (clip.Empty())
        return NULLREGION;
    return clip.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = DcFromHandle(hdc);
    if (!dc)
        return ERROR;
    ce::Region clip = dc->EffectiveClip();
    clip.Intersect(RECT { left, top, right, bottom });
    dc->SetClip(clip);
    if (clip.Empty())
        return NULLREGION;
    return clip.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int SaveDC(HDC hdc)
{
    auto dc = DcFromHandle(hdc);
    return dc ? dc->Save() : 0;
}

BOOL RestoreDC(HDC hdc, int savedDC)
{
    auto dc = DcFromHandle(hdc);
    return dc && dc->Restore(savedDC) ? TRUE : FALSE;
}

HFONT CreateFontIndirectW(const LOGFONTW* logfont)
{
    if (!logfont) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return GdiObjectTable::Instance().Add(std::make_shared<ce::FontObject>(*logfont));
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics)
{
    auto dc = DcFromHandle(hdc);
    if (!dc || !metrics)
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    auto font = ce::FontOf(*dc);
    if (!font)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    auto object = GdiObjectTable::Instance().Get<ce::FontObject>(dc->font);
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
    if (!dc || !size || length < 0 || (!text && length > 0))
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    auto font = ce::FontOf(*dc);
    if (!font)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    std::u32string points = ce::CodePointsFromWide(text, static_cast<std::size_t>(length));
    size->cx = font->Measure(points, 0, points.size());
    size->cy = font->height();
    return TRUE;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const int*)
{
    auto dc = DcFromHandle(hdc);
    if (!dc || (!text && length > 0))
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    auto font = ce::FontOf(*dc);
    if (!font)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    ce::Region clip = dc->EffectiveClip();
    if (rect && (options & ETO_CLIPPED))
        clip.Intersect(*rect);
    if (rect && (options & ETO_OPAQUE) && dc->surface()) {
        ce::Region fill = dc->EffectiveClip();
        fill.Intersect(*rect);
        for (const RECT& piece : fill.rects()) {
            dc->surface()->Fill(piece, ce::Surface::PixelFromColor(dc->bk_color));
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
    auto font = ce::FontOf(*dc);
    if (!font) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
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

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, line.width);
        rect->right = rect->left + widest;
        rect->bottom = rect->top + line_height * static_cast<int>(lines.size());
        return line_height * static_cast<int>(lines.size());
    }

    int y = rect->top;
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
        for (std::size_t mark : underlined) {
            if (mark >= line.begin && mark < line.end)
                marks.push_back(mark);
        }
        renderer.DrawRun(points, line.begin, line.end, x, y, marks);
        y += line_height;
        // Output stops after the first line that crosses the bottom.
        if (!(format & DT_NOCLIP) && y > rect->bottom)
            break;
    }
    // The height drawn; with vertical placement, the offset from the top of
    // the rectangle to the bottom of the text.
    return y - rect->top;
}

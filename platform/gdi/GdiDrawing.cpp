#include "platform/gdi/GdiApi.h"

#include "platform/gdi/GdiAccess.h"
#include "platform/gdi/SystemColors.h"

#include <cstring>
#include <optional>

using ce::DcFromHandle;
using ce::GdiObjectTable;

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    auto to = DcFromHandle(dest);
    auto from = DcFromHandle(source);
    if (!to || !from)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    if (rop != SRCCOPY)
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    ce::Surface* target = to->surface();
    const ce::Surface* origin = from->surface();
    if (!target || !origin || width <= 0 || height <= 0)
        return TRUE;
    // Only pixels that exist in the source are copied; the rest of the
    // target is left as it was.
    RECT wanted { x, y, x + width, y + height };
    RECT source_area
        = ce::IntersectRects(RECT { sourceX, sourceY, sourceX + width, sourceY + height }, origin->Bounds());
    source_area = { source_area.left - sourceX + x, source_area.top - sourceY + y, source_area.right - sourceX + x,
        source_area.bottom - sourceY + y };
    wanted = ce::IntersectRects(wanted, source_area);
    ce::Region clip = to->EffectiveClip();
    clip.Intersect(wanted);
    if (clip.Empty())
        return TRUE;
    int dx = sourceX - x;
    int dy = sourceY - y;
    // Within one surface, a clip of several pieces would have later pieces
    // read what earlier ones wrote, in whatever order they come: they read
    // a copy of the source as it was instead. One piece copies in place,
    // rows in the order that never reads a row already overwritten.
    bool same = target == origin;
    std::optional<ce::Surface> before;
    RECT before_area {};
    if (same && clip.rects().size() > 1) {
        RECT bounds = clip.Bounds();
        before_area = { bounds.left + dx, bounds.top + dy, bounds.right + dx, bounds.bottom + dy };
        before.emplace(before_area.right - before_area.left, before_area.bottom - before_area.top);
        for (LONG row = before_area.top; row < before_area.bottom; ++row) {
            std::memcpy(before->Row(row - before_area.top), origin->Row(row) + before_area.left,
                static_cast<std::size_t>(before->width()) * sizeof(std::uint32_t));
        }
    }
    auto source_at = [&](LONG column, LONG row) -> const std::uint32_t* {
        if (before)
            return before->Row(row - before_area.top) + (column - before_area.left);
        return origin->Row(row) + column;
    };
    // A whole surface copied onto another of its size shares its pixels
    // until either is drawn on: a frame composed off screen reaches its
    // window without a copy.
    RECT whole = target->Bounds();
    if (!same && dx == 0 && dy == 0 && clip.rects().size() == 1 && EqualRect(&clip.rects().front(), &whole)
        && origin->width() == target->width() && origin->height() == target->height()) {
        target->ShareAll(*origin);
        to->NoteDrawn(whole);
        return TRUE;
    }
    for (const RECT& area : clip.rects()) {
        if (!same)
            target->WillOverwrite(area);
        // Whole rows of surfaces of one width lie one after another: they
        // are one copy (in either direction within one surface).
        if (!before && dx == 0 && area.left == 0 && area.right == target->width()
            && origin->width() == target->width()) {
            std::memmove(target->Row(area.top), origin->Row(area.top + dy),
                static_cast<std::size_t>(area.bottom - area.top) * target->width() * sizeof(std::uint32_t));
            to->NoteDrawn(area);
            continue;
        }
        auto copy_row = [&](LONG row) {
            std::memmove(target->Row(row) + area.left, source_at(area.left + dx, row + dy),
                static_cast<std::size_t>(area.right - area.left) * sizeof(std::uint32_t));
        };
        if (same && !before && dy < 0) {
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
    return static_cast<HBRUSH>(GdiObjectTable::Instance().Add(std::make_shared<ce::BrushObject>(color & 0xFFFFFF)));
}

DWORD GetSysColor(int index)
{
    std::optional<int> slot = ce::SystemColorSlot(index);
    return slot ? ce::SystemColorOfSlot(*slot) : 0;
}

HBRUSH GetSysColorBrush(int index)
{
    std::optional<int> slot = ce::SystemColorSlot(index);
    return slot ? static_cast<HBRUSH>(GdiObjectTable::Instance().SystemColorBrush(*slot)) : nullptr;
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

/*
 * Implements the handle-based side of GDI: creating and deleting DCs and bitmaps, selecting
 * objects, and reading or changing DC state. A call resolves its handle to a shared object through
 * the DC table or GdiObjectTable and then works on that object. A DC stores handles for its
 * bitmap, font and brush, while its surface is set separately and has to follow the bitmap in a
 * memory DC. The selected mark on a bitmap ties SelectObject, DeleteDC and DeleteObject together:
 * it keeps the bitmap in one DC and blocks its deletion meanwhile.
 */
#include "platform/gdi/GdiApi.h"

#include "platform/gdi/GdiAccess.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ce {

std::shared_ptr<DeviceContext> DcFromHandle(HDC hdc)
{
    return DeviceContexts().Get(hdc);
}

HDC CreateWindowDC(std::shared_ptr<Surface> surface, const Region& clip, std::function<void(const RECT&)> on_release)
{
    auto dc = std::make_shared<DeviceContext>(DeviceContext::Kind::Window);
    dc->SetSurface(std::move(surface));
    dc->SetClip(clip);
    dc->attributes().font = GdiObjectTable::Instance().Stock(SYSTEM_FONT);
    dc->attributes().brush = GdiObjectTable::Instance().Stock(WHITE_BRUSH);
    dc->SetOnRelease(std::move(on_release));
    return DeviceContexts().Add(std::move(dc));
}

void ReleaseWindowDC(HDC hdc)
{
    // The DC leaves the table before the callback runs, so its handle no longer resolves there;
    // the local pointer keeps the DC alive until the drawn area has been handed over.
    auto dc = DeviceContexts().Remove(hdc);
    if (dc && dc->on_release())
        dc->on_release()(dc->drawn());
}

std::shared_ptr<Surface> SurfaceOfBitmap(HGDIOBJ bitmap)
{
    auto object = GdiObjectTable::Instance().Get<BitmapObject>(bitmap);
    return object ? object->surface() : nullptr;
}

std::shared_ptr<Surface> SurfaceOfDC(HDC hdc)
{
    auto dc = DcFromHandle(hdc);
    return dc ? dc->shared_surface() : nullptr;
}

}

using ce::DcFromHandle;
using ce::GdiObjectTable;

HDC CreateCompatibleDC(HDC hdc)
{
    // A null hdc is accepted; any other value must name a live DC, though nothing is copied from
    // it.
    if (hdc && !DcFromHandle(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto dc = std::make_shared<ce::DeviceContext>(ce::DeviceContext::Kind::Memory);
    GdiObjectTable& objects = GdiObjectTable::Instance();
    // New memory DCs start on one shared 1 by 1 bitmap, so there is a surface to draw on before
    // the caller selects its own.
    dc->attributes().bitmap = objects.DefaultBitmap();
    dc->SetSurface(ce::SurfaceOfBitmap(dc->attributes().bitmap));
    dc->attributes().font = objects.Stock(SYSTEM_FONT);
    dc->attributes().brush = objects.Stock(WHITE_BRUSH);
    return ce::DeviceContexts().Add(std::move(dc));
}

BOOL DeleteDC(HDC hdc)
{
    auto dc = DcFromHandle(hdc);
    // Window DCs are refused here: they end through ReleaseWindowDC, which reports the drawn area.
    if (!dc || dc->kind() != ce::DeviceContext::Kind::Memory)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    // Without this the bitmap would stay marked after its DC is gone, and could be neither deleted
    // nor selected elsewhere.
    if (auto bitmap = GdiObjectTable::Instance().Get<ce::BitmapObject>(dc->attributes().bitmap))
        bitmap->SetSelected(false);
    ce::DeviceContexts().Remove(hdc);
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
    // The product is taken in 64 bits because 65536 by 65536 would not fit an int. The limit
    // counts pixels, not bytes: 8192 by 8192 just passes, and takes 256 MiB at four bytes each.
    if (static_cast<long long>(width) * height > 64LL * 1024 * 1024) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A zero side becomes 1, so a 0 by 5 request yields a 1 by 5 bitmap.
    return static_cast<HBITMAP>(
        GdiObjectTable::Instance().Add(std::make_shared<ce::BitmapObject>(std::max(width, 1), std::max(height, 1))));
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
        // Selecting the bitmap this DC already holds is allowed; only one marked as held by
        // another DC is refused.
        if (dc->kind() != ce::DeviceContext::Kind::Memory
            || (bitmap->selected() && dc->attributes().bitmap != handle)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        HGDIOBJ old = dc->attributes().bitmap;
        // The old bitmap is unmarked before the new one is marked. When both are the same bitmap,
        // the reverse order would leave it selected but unmarked.
        if (auto previous = GdiObjectTable::Instance().Get<ce::BitmapObject>(old))
            previous->SetSelected(false);
        // The shared default bitmap is never marked, since many memory DCs hold it at once.
        if (!GdiObjectTable::Instance().IsStock(handle))
            bitmap->SetSelected(true);
        dc->attributes().bitmap = handle;
        // Drawing goes to the DC's surface, not through the bitmap handle, so both must change
        // together.
        dc->SetSurface(bitmap->surface());
        return old;
    }
    // Fonts and brushes carry no selected mark here, so one may be in several DCs at a time.
    case OBJ_FONT: {
        HGDIOBJ old = dc->attributes().font;
        dc->attributes().font = handle;
        return old;
    }
    case OBJ_BRUSH: {
        HGDIOBJ old = dc->attributes().brush;
        dc->attributes().brush = handle;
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
    if (auto bitmap = std::dynamic_pointer_cast<ce::BitmapObject>(object); bitmap && bitmap->selected())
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
        return dc->attributes().bitmap;
    case OBJ_FONT:
        return dc->attributes().font;
    case OBJ_BRUSH:
        return dc->attributes().brush;
    default:
        return nullptr;
    }
}

DWORD GetObjectType(HGDIOBJ handle)
{
    // Objects and DCs live in separate tables, so a handle that is no object is tried as a DC.
    if (auto object = GdiObjectTable::Instance().Get(handle))
        return object->Type();
    if (auto dc = DcFromHandle(static_cast<HDC>(handle)))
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
        // A null buffer asks for the size needed; a buffer that is too small gets nothing and the
        // result is 0.
        if (!buffer)
            return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        BITMAP info {};
        info.bmWidth = bitmap->surface()->width();
        info.bmHeight = bitmap->surface()->height();
        // Four bytes per pixel with no padding: a width of 100 gives 400.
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

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    auto dc = DcFromHandle(hdc);
    if (!dc)
        return CLR_INVALID;
    // The top byte is dropped, so 0x01FF8040 is stored as 0xFF8040. The previous colour is
    // returned so that the caller can put it back.
    return std::exchange(dc->attributes().text_color, color & 0xFFFFFF);
}

COLORREF GetTextColor(HDC hdc)
{
    auto dc = DcFromHandle(hdc);
    return dc ? dc->attributes().text_color : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    auto dc = DcFromHandle(hdc);
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->attributes().bk_color, color & 0xFFFFFF);
}

COLORREF GetBkColor(HDC hdc)
{
    auto dc = DcFromHandle(hdc);
    return dc ? dc->attributes().bk_color : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode)
{
    auto dc = DcFromHandle(hdc);
    // Neither valid mode is 0, so a result of 0 can only mean failure.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return std::exchange(dc->attributes().bk_mode, mode);
}

int GetBkMode(HDC hdc)
{
    auto dc = DcFromHandle(hdc);
    return dc ? dc->attributes().bk_mode : 0;
}

int GetClipBox(HDC hdc, LPRECT rect)
{
    auto dc = DcFromHandle(hdc);
    if (!dc || !rect)
        return ERROR;
    // The bounds are written even when the clip is empty; the return value tells the caller which
    // case it is.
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
    // Starting from the effective clip means the area can only shrink: 0,0,100,100 cut by
    // 50,50,200,200 leaves 50,50,100,100, one rectangle, hence SIMPLEREGION.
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

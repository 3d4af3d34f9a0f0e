/*
 * Carries window painting from invalidation to the display. InvalidateRect collects areas in the
 * window's update region and wakes its queue, whose loop then hands out WM_PAINT. BeginPaint takes
 * that region over and returns a device context limited to it, whose callback passes drawn areas
 * to PresentWindow; EndPaint releases the context. Region, erase flag and surface are read and
 * changed under the WindowManager lock, which is released before messages are sent or the display
 * is called.
 */
#include "platform/gdi/GdiAccess.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowSystem.h"

using ce::LocalWindow;
using ce::WindowManager;

namespace ce {

// The surface reference is copied under the lock, so the pixels stay alive during Present even if
// the window is destroyed meanwhile.
void PresentWindow(HWND hwnd, const RECT& dirty)
{
    auto window = LocalWindow(hwnd);
    if (!window || IsRectEmpty(dirty))
        return;
    std::shared_ptr<Surface> surface;
    {
        auto lock = WindowManager::Instance().Lock();
        surface = window->surface;
    }
    if (surface)
        Display::Screen().Present(hwnd, *surface, dirty);
}

namespace {

// Whether a region (of pieces that never overlap, inside the client area)
// is the whole client area.
bool CoversWhole(const Region& region, const RECT& client)
{
    // The areas may simply be added because the pieces do not overlap: two of 400 by 480 make
    // 384000, the whole of 800 by 480. An empty region is never the whole, even for an empty
    // client area.
    long long area = 0;
    for (const RECT& piece : region.rects())
        area += static_cast<long long>(piece.right - piece.left) * (piece.bottom - piece.top);
    return area > 0 && area == static_cast<long long>(client.right - client.left) * (client.bottom - client.top);
}

std::shared_ptr<Surface> ScreenSurface()
{
    // Made once, at first use, and shared by every screen context; its size stays what the display
    // reported then.
    static std::shared_ptr<Surface> screen = [] {
        SIZE size = Display::Screen().ScreenSize();
        return std::make_shared<Surface>(size.cx, size.cy);
    }();
    return screen;
}

}

}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    {
        auto lock = WindowManager::Instance().Lock();
        // A hidden window collects nothing: it is painted whole when shown.
        if (!window->visible())
            return TRUE;
        // A null rectangle means the whole client area. Parts outside it are cut off, which keeps
        // the region within the bounds that CoversWhole counts on.
        RECT area = rect ? ce::IntersectRects(*rect, window->client()) : window->client();
        if (ce::IsRectEmpty(area))
            return TRUE;
        window->update.Add(area);
        // Erasing asked for any part erases the whole update region.
        if (erase)
            window->erase_pending = true;
    }
    // A thread asleep in its message loop would otherwise not notice that it has something to
    // paint.
    if (window->queue)
        window->queue->Wake();
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    auto lock = WindowManager::Instance().Lock();
    if (!rect) {
        window->update.Clear();
        window->erase_pending = false;
        return TRUE;
    }
    // Take the rectangle out of the region: keep only the parts outside it.
    ce::Region kept;
    RECT client = window->client();
    for (const RECT& piece : window->update.rects()) {
        // The strips above, below, left and right of the rectangle. Taking 20,30,60,70 out of
        // 0,0,100,100 leaves 0,0,100,30 and 0,70,100,100, then 0,30,20,70 and 60,30,100,70. The
        // side strips span only the rectangle's height, so the four never overlap. A strip with
        // nothing in it has equal or crossed edges.
        RECT cuts[4] = {
            { piece.left, piece.top, piece.right, std::min(piece.bottom, rect->top) },
            { piece.left, std::max(piece.top, rect->bottom), piece.right, piece.bottom },
            { piece.left, std::max(piece.top, rect->top), std::min(piece.right, rect->left),
                std::min(piece.bottom, rect->bottom) },
            { std::max(piece.left, rect->right), std::max(piece.top, rect->top), piece.right,
                std::min(piece.bottom, rect->bottom) },
        };
        for (const RECT& cut : cuts)
            kept.Add(ce::IntersectRects(cut, client));
    }
    window->update = kept;
    if (kept.Empty())
        window->erase_pending = false;
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return FALSE;
    auto lock = WindowManager::Instance().Lock();
    // The bounding box may take in areas that are valid. Asking does not validate anything, so the
    // paint message still comes.
    RECT bounds = window->update.Bounds();
    if (rect)
        *rect = bounds;
    return ce::IsRectEmpty(bounds) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    // Decided under the lock but sent after it, because the procedure's BeginPaint takes the same
    // lock.
    bool needs_paint = false;
    {
        auto lock = WindowManager::Instance().Lock();
        needs_paint = window->visible() && !window->update.Empty();
    }
    // The paint message goes straight to the procedure, past the queue.
    if (needs_paint)
        SendMessageW(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    auto window = LocalWindow(hwnd);
    if (!window || !paint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ce::Region region;
    bool erase = false;
    bool whole = false;
    std::shared_ptr<ce::Surface> surface;
    {
        // The update region is taken (validated) before anything is drawn.
        auto lock = WindowManager::Instance().Lock();
        // Anything invalidated while the procedure draws collects in the emptied region and leads
        // to another paint. Coverage is judged from the copy, since the window's own region is
        // empty by then.
        region = window->update;
        erase = window->erase_pending;
        window->update.Clear();
        window->erase_pending = false;
        surface = window->surface;
        whole = ce::CoversWhole(region, window->client());
    }
    // A paint of the whole client area draws every pixel anew, while the
    // display keeps showing the ones it was given: the window's pixels go
    // to the frame the paint composes instead of a second frame's worth.
    if (whole && surface)
        surface->DiscardPixels();
    // The callback holds the handle, not the window, so drawing that ends after the window is gone
    // presents nothing.
    HDC hdc = ce::CreateWindowDC(surface, region, [hwnd](const RECT& drawn) { ce::PresentWindow(hwnd, drawn); });
    *paint = PAINTSTRUCT {};
    paint->hdc = hdc;
    paint->rcPaint = region.Bounds();
    // The context must exist first, as WM_ERASEBKGND carries it. A return of 0 means that the
    // procedure did not erase, and fErase leaves that to the painter.
    if (erase && !region.Empty())
        paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0 ? TRUE : FALSE;
    return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    // BeginPaint has already validated the region, so only the context is left to give back.
    ce::ReleaseWindowDC(paint->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    // Screen drawing goes to the shared surface with no callback, so it is not presented.
    if (!hwnd)
        return ce::CreateWindowDC(ce::ScreenSurface(), ce::Region(ce::ScreenSurface()->Bounds()), nullptr);
    auto window = LocalWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::shared_ptr<ce::Surface> surface;
    RECT client {};
    {
        auto lock = WindowManager::Instance().Lock();
        surface = window->surface;
        client = window->client();
    }
    // Unlike BeginPaint, this allows drawing on the whole client area and leaves the update region
    // alone, so a pending paint still comes.
    return ce::CreateWindowDC(
        surface, ce::Region(client), [hwnd](const RECT& drawn) { ce::PresentWindow(hwnd, drawn); });
}

int ReleaseDC(HWND, HDC hdc)
{
    auto dc = ce::DcFromHandle(hdc);
    // A context of another kind, or an unknown handle, is refused with 0 and left as it is.
    if (!dc || dc->kind() != ce::DeviceContext::Kind::Window)
        return 0;
    ce::ReleaseWindowDC(hdc);
    return 1;
}

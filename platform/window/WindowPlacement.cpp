#include "platform/window/DisplayBackend.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>

using ce::LocalWindow;
using ce::WindowManager;

namespace {

bool IsPlacementHandle(HWND insert_after)
{
    return insert_after == HWND_TOP || insert_after == HWND_BOTTOM || insert_after == HWND_TOPMOST
        || insert_after == HWND_NOTOPMOST;
}

// What a call to SetWindowPos changed, and where the window is after it.
struct Changes {
    bool moved { false };
    bool resized { false };
    bool restacked { false };
    bool shown { false };
    bool hidden { false };
    RECT rect {};
    bool topmost { false };

    bool Any() const { return moved || resized || restacked || shown || hidden; }
};

// WM_WINDOWPOSCHANGING, whose handler may change what happens; false when
// the handler destroyed the window.
bool SendPositionChanging(HWND hwnd, WINDOWPOS& position)
{
    ce::SendInProcess(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
    return LocalWindow(hwnd) != nullptr;
}

// The flags that apply to the window as it is.
UINT FlagsThatApply(const ce::Window& window, HWND hwnd, HWND insert_after, UINT flags)
{
    // Child windows keep no order among themselves, and HWND_NOTOPMOST
    // leaves an ordinary window where it is; a window already as asked
    // is not shown or hidden again.
    bool stays_ordinary = insert_after == HWND_NOTOPMOST && !(window.ex_style & WS_EX_TOPMOST);
    if (!window.top_level() || insert_after == hwnd || stays_ordinary)
        flags |= SWP_NOZORDER;
    if (window.visible())
        flags &= ~SWP_SHOWWINDOW;
    else
        flags &= ~SWP_HIDEWINDOW;
    return flags;
}

// The window's rectangle after the move and the size asked for, its sides
// clamped.
RECT PlacedRect(const RECT& current, const WINDOWPOS& position, UINT flags)
{
    RECT rect = current;
    if (!(flags & SWP_NOMOVE)) {
        rect = RECT { position.x, position.y, position.x + (rect.right - rect.left),
            position.y + (rect.bottom - rect.top) };
    }
    if (!(flags & SWP_NOSIZE)) {
        rect.right = rect.left + std::clamp(position.cx, 0, ce::Window::kMaxSide);
        rect.bottom = rect.top + std::clamp(position.cy, 0, ce::Window::kMaxSide);
    }
    return rect;
}

// A window of a new size gets a surface of that size, and of what it had
// to paint keeps only what lies inside it.
void MoveAndResize(ce::Window& window, const RECT& rect, Changes& changes)
{
    changes.moved = rect.left != window.rect.left || rect.top != window.rect.top;
    changes.resized = rect.right - rect.left != window.rect.right - window.rect.left
        || rect.bottom - rect.top != window.rect.bottom - window.rect.top;
    window.rect = rect;
    if (changes.resized) {
        window.surface = std::make_shared<ce::Surface>(rect.right - rect.left, rect.bottom - rect.top);
        window.update.Intersect(window.client());
    }
}

void ShowOrHide(ce::Window& window, UINT flags, Changes& changes)
{
    changes.shown = (flags & SWP_SHOWWINDOW) != 0;
    changes.hidden = (flags & SWP_HIDEWINDOW) != 0;
    if (changes.shown) {
        window.style |= WS_VISIBLE;
    } else if (changes.hidden) {
        // A hidden window has nothing to paint until it shows again.
        window.style &= ~WS_VISIBLE;
        window.update.Clear();
        window.erase_pending = false;
    }
}

// The window's new order, place, size and visibility, all set under one
// hold of the manager's lock; `flags` becomes the flags that applied.
Changes ApplyChanges(ce::Window& window, HWND hwnd, HWND insert_after, const WINDOWPOS& position, UINT& flags)
{
    WindowManager& manager = WindowManager::Instance();
    auto lock = manager.Lock();
    Changes changes;
    flags = FlagsThatApply(window, hwnd, insert_after, flags);
    if (!(flags & SWP_NOZORDER)) {
        manager.Place(lock, hwnd, insert_after);
        changes.restacked = true;
    }
    changes.topmost = (window.ex_style & WS_EX_TOPMOST) != 0;
    changes.rect = PlacedRect(window.rect, position, flags);
    MoveAndResize(window, changes.rect, changes);
    ShowOrHide(window, flags, changes);
    return changes;
}

// The display learns of the changes, and the window paints again what they
// uncovered.
void TellDisplay(const ce::Window& window, HWND hwnd, HWND insert_after, const Changes& changes, UINT flags)
{
    ce::DisplayBackend& display = ce::Display::Backend();
    if (changes.restacked) {
        // The bands are the order's coarse part: a window that joins or
        // leaves the top-most band goes to the top of its new band.
        bool to_top = insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST;
        display.Stacking().WindowRestacked(hwnd, changes.topmost, to_top ? HWND_TOP : insert_after);
    }
    if ((changes.moved || changes.resized) && window.top_level())
        display.Screen().WindowMoved(hwnd, changes.rect);
    if (changes.shown) {
        InvalidateRect(hwnd, nullptr, TRUE);
        display.Screen().WindowShown(hwnd, true);
    } else if (changes.hidden) {
        display.Screen().WindowShown(hwnd, false);
    }
    if (!(flags & SWP_NOREDRAW) && !changes.shown && !changes.hidden
        && (changes.moved || changes.resized || (flags & SWP_FRAMECHANGED)))
        InvalidateRect(hwnd, nullptr, TRUE);
}

bool Activates(const ce::Window& window, HWND hwnd, UINT flags)
{
    WindowManager& manager = WindowManager::Instance();
    auto lock = manager.Lock();
    return !(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && window.top_level() && window.visible() && !window.destroying
        && !(window.ex_style & WS_EX_NOACTIVATE) && manager.Active(lock) != hwnd;
}

// WM_WINDOWPOSCHANGED, sent only when something did change.
void SendPositionChanged(HWND hwnd, HWND insert_after, const Changes& changes, UINT flags)
{
    if (!changes.Any() && !(flags & SWP_FRAMECHANGED))
        return;
    // What happened, as it happened: flags for what did not change.
    const RECT& rect = changes.rect;
    WINDOWPOS done { hwnd, insert_after, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, flags };
    if (!changes.moved)
        done.flags |= SWP_NOMOVE;
    if (!changes.resized)
        done.flags |= SWP_NOSIZE;
    if (!changes.restacked)
        done.flags |= SWP_NOZORDER;
    ce::SendInProcess(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
}

}

// Every change of a window's place, size, order and visibility comes here:
// MoveWindow and ShowWindow too, so that all of them tell the window the
// same way: WM_WINDOWPOSCHANGING first (its handler may change what
// happens), WM_WINDOWPOSCHANGED when something did change, and from its
// default handling WM_MOVE and WM_SIZE.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    if (!(flags & SWP_NOZORDER) && !IsPlacementHandle(insertAfter) && !IsWindow(insertAfter))
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);

    WINDOWPOS position { hwnd, insertAfter, x, y, cx, cy, flags };
    if (!(flags & SWP_NOSENDCHANGING) && !SendPositionChanging(hwnd, position))
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    flags = position.flags;
    insertAfter = position.hwndInsertAfter;

    Changes changes = ApplyChanges(*window, hwnd, insertAfter, position, flags);
    TellDisplay(*window, hwnd, insertAfter, changes, flags);
    if (Activates(*window, hwnd, flags))
        ce::ActivateWindow(hwnd, ce::ActivationCause::Asked);
    SendPositionChanged(hwnd, insertAfter, changes, flags);
    if (changes.hidden)
        ce::ActivateNextAfter(hwnd);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(
        hwnd, HWND_TOP, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ShowWindow(HWND hwnd, int command)
{
    auto window = LocalWindow(hwnd);
    if (!window) {
        // Another program's window, such as the task bar.
        if (hwnd && ce::Display::Foreign().Contains(hwnd))
            return ce::Display::Foreign().Show(hwnd, command) ? TRUE : FALSE;
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    }
    bool was_visible = false;
    bool top_level = false;
    {
        auto lock = WindowManager::Instance().Lock();
        was_visible = window->visible();
        top_level = window->top_level();
    }
    if (command == SW_HIDE) {
        if (!was_visible)
            return FALSE;
        ce::SendInProcess(hwnd, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(
            hwnd, HWND_TOP, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    bool activates = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE
        && command != SW_MINIMIZE && !(window->ex_style & WS_EX_NOACTIVATE);
    if (was_visible) {
        // Shown again: it comes to the front all the same, since another
        // program's window may have come above it.
        if (activates && top_level)
            ce::ActivateWindow(hwnd, ce::ActivationCause::Asked);
        return TRUE;
    }
    ce::SendInProcess(hwnd, WM_SHOWWINDOW, TRUE, 0);
    UINT flags = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
    if (!activates)
        flags |= SWP_NOACTIVATE;
    if (!top_level || command == SW_SHOWNOACTIVATE || command == SW_SHOWMINNOACTIVE || command == SW_MINIMIZE)
        flags |= SWP_NOZORDER;
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, flags);
    return FALSE;
}

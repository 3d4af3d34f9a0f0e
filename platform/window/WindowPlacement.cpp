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

// What a call to SetWindowPos changed.
struct Changes {
    bool moved { false };
    bool resized { false };
    bool restacked { false };
    bool shown { false };
    bool hidden { false };
};

}

// Every change of a window's place, size, order and visibility comes here:
// MoveWindow and ShowWindow too, so that all of them tell the window the
// same way: WM_WINDOWPOSCHANGING first (its handler may change what
// happens), WM_WINDOWPOSCHANGED when something did change, and from its
// default handling WM_MOVE and WM_SIZE.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WindowManager& manager = WindowManager::Instance();
    auto window = LocalWindow(hwnd);
    if (!window)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    if (!(flags & SWP_NOZORDER) && !IsPlacementHandle(insertAfter) && !IsWindow(insertAfter))
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);

    WINDOWPOS position { hwnd, insertAfter, x, y, cx, cy, flags };
    if (!(flags & SWP_NOSENDCHANGING)) {
        ce::SendInProcess(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
        if (!LocalWindow(hwnd))
            return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    }
    flags = position.flags;
    insertAfter = position.hwndInsertAfter;
    Changes changes;
    RECT rect {};
    bool topmost = false;
    {
        auto lock = manager.Lock();
        // Child windows keep no order among themselves, and HWND_NOTOPMOST
        // leaves an ordinary window where it is; a window already as asked
        // is not shown or hidden again.
        bool stays_ordinary = insertAfter == HWND_NOTOPMOST && !(window->ex_style & WS_EX_TOPMOST);
        if (!window->top_level() || insertAfter == hwnd || stays_ordinary)
            flags |= SWP_NOZORDER;
        if (window->visible())
            flags &= ~SWP_SHOWWINDOW;
        else
            flags &= ~SWP_HIDEWINDOW;

        if (!(flags & SWP_NOZORDER)) {
            manager.Place(lock, hwnd, insertAfter);
            changes.restacked = true;
        }
        topmost = (window->ex_style & WS_EX_TOPMOST) != 0;

        rect = window->rect;
        if (!(flags & SWP_NOMOVE)) {
            rect = RECT { position.x, position.y, position.x + (rect.right - rect.left),
                position.y + (rect.bottom - rect.top) };
        }
        if (!(flags & SWP_NOSIZE)) {
            rect.right = rect.left + std::clamp(position.cx, 0, ce::Window::kMaxSide);
            rect.bottom = rect.top + std::clamp(position.cy, 0, ce::Window::kMaxSide);
        }
        changes.moved = rect.left != window->rect.left || rect.top != window->rect.top;
        changes.resized = rect.right - rect.left != window->rect.right - window->rect.left
            || rect.bottom - rect.top != window->rect.bottom - window->rect.top;
        window->rect = rect;
        if (changes.resized) {
            window->surface = std::make_shared<ce::Surface>(rect.right - rect.left, rect.bottom - rect.top);
            window->update.Intersect(window->client());
        }

        changes.shown = (flags & SWP_SHOWWINDOW) != 0;
        changes.hidden = (flags & SWP_HIDEWINDOW) != 0;
        if (changes.shown) {
            window->style |= WS_VISIBLE;
        } else if (changes.hidden) {
            // A hidden window has nothing to paint until it shows again.
            window->style &= ~WS_VISIBLE;
            window->update.Clear();
            window->erase_pending = false;
        }
    }

    ce::DisplayBackend& display = ce::Display::Backend();
    if (changes.restacked) {
        // The bands are the order's coarse part: a window that joins or
        // leaves the top-most band goes to the top of its new band.
        bool to_top = insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST;
        display.Stacking().WindowRestacked(hwnd, topmost, to_top ? HWND_TOP : insertAfter);
    }
    if ((changes.moved || changes.resized) && window->top_level())
        display.Screen().WindowMoved(hwnd, rect);
    if (changes.shown) {
        InvalidateRect(hwnd, nullptr, TRUE);
        display.Screen().WindowShown(hwnd, true);
    } else if (changes.hidden) {
        display.Screen().WindowShown(hwnd, false);
    }
    if (!(flags & SWP_NOREDRAW) && !changes.shown && !changes.hidden
        && (changes.moved || changes.resized || (flags & SWP_FRAMECHANGED)))
        InvalidateRect(hwnd, nullptr, TRUE);

    bool activates = false;
    {
        auto lock = manager.Lock();
        activates = !(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && window->top_level() && window->visible()
            && !window->destroying && !(window->ex_style & WS_EX_NOACTIVATE) && manager.Active(lock) != hwnd;
    }
    if (activates)
        ce::ActivateWindow(hwnd, ce::ActivationCause::Asked);

    if (changes.moved || changes.resized || changes.restacked || changes.shown || changes.hidden
        || (flags & SWP_FRAMECHANGED)) {
        // What happened, as it happened: flags for what did not change.
        WINDOWPOS done { hwnd, insertAfter, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
            flags };
        if (!changes.moved)
            done.flags |= SWP_NOMOVE;
        if (!changes.resized)
            done.flags |= SWP_NOSIZE;
        if (!changes.restacked)
            done.flags |= SWP_NOZORDER;
        ce::SendInProcess(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    }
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

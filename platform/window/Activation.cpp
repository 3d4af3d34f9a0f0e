#include "platform/window/DisplayBackend.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowSystem.h"

using ce::LocalWindow;
using ce::WindowManager;

namespace ce {

void ActivateWindow(HWND hwnd)
{
    HWND previous = nullptr;
    {
        WindowManager& manager = WindowManager::Instance();
        auto lock = manager.Lock();
        manager.RaiseLocked(hwnd);
        previous = manager.ActiveLocked();
        manager.SetActiveLocked(hwnd);
    }
    // Raised on the display even when it is active here already: another
    // program's window may have come above it.
    if (hwnd)
        Display::Screen().WindowRaised(hwnd);
    if (previous == hwnd)
        return;
    if (previous)
        ce::SendInProcess(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    if (hwnd)
        ce::SendInProcess(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(previous));
    else if (previous)
        SetFocus(nullptr);
}

void ActivateNextAfter(HWND hwnd)
{
    HWND next = nullptr;
    {
        WindowManager& manager = WindowManager::Instance();
        auto lock = manager.Lock();
        if (manager.ActiveLocked() != hwnd)
            return;
        for (const auto& window : manager.TopLevelLocked()) {
            if (window->hwnd != hwnd && window->visible() && !window->destroying
                && !(window->ex_style & WS_EX_NOACTIVATE)) {
                next = window->hwnd;
                break;
            }
        }
    }
    ActivateWindow(next);
}

}

BOOL ShowWindow(HWND hwnd, int command)
{
    WindowManager& manager = WindowManager::Instance();
    auto window = LocalWindow(hwnd);
    if (!window) {
        // Another program's window, such as the task bar.
        if (hwnd && ce::Display::Foreign().Contains(hwnd))
            return ce::Display::Foreign().Show(hwnd, command) ? TRUE : FALSE;
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    }
    bool was_visible = false;
    {
        auto lock = manager.Lock();
        was_visible = window->visible();
    }
    if (command == SW_HIDE) {
        if (!was_visible)
            return FALSE;
        ce::SendInProcess(hwnd, WM_SHOWWINDOW, FALSE, 0);
        {
            // A hidden window has nothing to paint until it shows again.
            auto lock = manager.Lock();
            window->style &= ~WS_VISIBLE;
            window->update.Clear();
            window->erase_pending = false;
        }
        ce::Display::Screen().WindowShown(hwnd, false);
        ce::ActivateNextAfter(hwnd);
        return TRUE;
    }
    if (!was_visible) {
        ce::SendInProcess(hwnd, WM_SHOWWINDOW, TRUE, 0);
        {
            auto lock = manager.Lock();
            window->style |= WS_VISIBLE;
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        ce::Display::Screen().WindowShown(hwnd, true);
    }
    bool activates = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE
        && command != SW_MINIMIZE && !(window->ex_style & WS_EX_NOACTIVATE);
    if (activates && window->top_level())
        ce::ActivateWindow(hwnd);
    return was_visible ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    auto window = LocalWindow(hwnd);
    if (!window) {
        if (hwnd && ce::Display::Foreign().Contains(hwnd))
            return ce::Display::Foreign().SetForeground(hwnd) ? TRUE : FALSE;
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    }
    if (!window->top_level())
        return FALSE;
    ce::ActivateWindow(hwnd);
    return TRUE;
}

HWND GetForegroundWindow()
{
    auto lock = WindowManager::Instance().Lock();
    return WindowManager::Instance().ActiveLocked();
}

HWND GetActiveWindow()
{
    return GetForegroundWindow();
}

HWND SetFocus(HWND hwnd)
{
    WindowManager& manager = WindowManager::Instance();
    HWND previous = nullptr;
    {
        auto lock = manager.Lock();
        if (hwnd && !manager.GetLocked(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        previous = manager.FocusLocked();
        if (previous == hwnd)
            return previous;
        manager.SetFocusLocked(hwnd);
    }
    if (previous)
        ce::SendInProcess(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd)
        ce::SendInProcess(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus()
{
    auto lock = WindowManager::Instance().Lock();
    return WindowManager::Instance().FocusLocked();
}

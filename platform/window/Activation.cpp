#include "platform/window/DisplayBackend.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <optional>
#include <vector>

using ce::LocalWindow;
using ce::WindowManager;

namespace ce {

namespace {

// A window of this process that can take activation now (lock held).
bool CanActivate(const WindowManager::Held&, const std::shared_ptr<Window>& window)
{
    return window && window->top_level() && window->visible() && !window->destroying
        && !(window->ex_style & WS_EX_NOACTIVATE);
}

// The window that activation goes to when `hwnd` goes: the first that can
// take it below `hwnd` in the system's order, else the first from the top
// (Win32's rule). Another program's window counts as it is shown.
HWND NextInOrder(const std::vector<DisplayStacking::StackedWindow>& order, HWND hwnd)
{
    WindowManager& manager = WindowManager::Instance();
    auto lock = manager.Lock();
    auto can_take = [&](const DisplayStacking::StackedWindow& stacked) {
        if (stacked.hwnd == hwnd || !stacked.visible)
            return false;
        auto window = manager.Get(lock, stacked.hwnd);
        return !window || CanActivate(lock, window);
    };
    auto gone = std::find_if(order.begin(), order.end(), [hwnd](const auto& stacked) { return stacked.hwnd == hwnd; });
    auto below = gone == order.end() ? order.end() : std::find_if(gone, order.end(), can_take);
    if (below != order.end())
        return below->hwnd;
    auto from_top = std::find_if(order.begin(), order.end(), can_take);
    return from_top == order.end() ? nullptr : from_top->hwnd;
}

// This process's own order, when the display knows no other: the same rule
// over its own windows.
HWND NextOfThisProcess(HWND hwnd)
{
    std::vector<DisplayStacking::StackedWindow> order;
    {
        WindowManager& manager = WindowManager::Instance();
        auto lock = manager.Lock();
        for (const auto& window : manager.TopLevel(lock))
            order.push_back(DisplayStacking::StackedWindow { window->hwnd, window->visible() });
    }
    return NextInOrder(order, hwnd);
}

// The focus leaves this process for `receiver` (another program's window,
// or none).
void LoseFocusTo(HWND receiver)
{
    HWND previous = nullptr;
    {
        WindowManager& manager = WindowManager::Instance();
        auto lock = manager.Lock();
        previous = manager.Focus(lock);
        manager.SetFocus(lock, nullptr);
    }
    if (previous)
        SendInProcess(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(receiver), 0);
}

}

void ActivateWindow(HWND hwnd, ActivationCause cause)
{
    HWND previous = nullptr;
    {
        WindowManager& manager = WindowManager::Instance();
        auto lock = manager.Lock();
        if (cause == ActivationCause::Asked)
            manager.Raise(lock, hwnd);
        previous = manager.Active(lock);
        manager.SetActive(lock, hwnd);
    }
    if (hwnd && cause == ActivationCause::Asked) {
        // Raised even when it is active here already: another program's
        // window may have come above it.
        Display::Stacking().WindowRaised(hwnd);
    } else if (hwnd && cause == ActivationCause::HandedOn) {
        Display::Stacking().Focus(hwnd);
    }
    if (previous == hwnd)
        return;
    if (previous)
        SendInProcess(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    if (hwnd)
        SendInProcess(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(previous));
    else if (previous)
        SetFocus(nullptr);
}

void DeactivateFor(HWND front)
{
    HWND previous = nullptr;
    {
        WindowManager& manager = WindowManager::Instance();
        auto lock = manager.Lock();
        previous = manager.Active(lock);
        if (!previous)
            return;
        manager.SetActive(lock, nullptr);
    }
    SendInProcess(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(front));
    LoseFocusTo(front);
}

void ActivateNextAfter(HWND hwnd)
{
    {
        WindowManager& manager = WindowManager::Instance();
        auto lock = manager.Lock();
        if (manager.Active(lock) != hwnd)
            return;
    }
    std::vector<DisplayStacking::StackedWindow> order = Display::Stacking().StackingOrder();
    if (order.empty()) {
        ActivateWindow(NextOfThisProcess(hwnd), ActivationCause::HandedOn);
        return;
    }
    HWND next = NextInOrder(order, hwnd);
    if (!next || LocalWindow(next)) {
        ActivateWindow(next, ActivationCause::HandedOn);
        return;
    }
    // Another program's window: it comes to the front where it is, and
    // this process has no active window until one of its own is activated.
    DeactivateFor(next);
    Display::Stacking().Focus(next);
}

void FollowForeground()
{
    std::optional<HWND> front = Display::Stacking().Foreground();
    if (!front)
        return;
    bool ours = false;
    HWND active = nullptr;
    {
        WindowManager& manager = WindowManager::Instance();
        auto lock = manager.Lock();
        auto window = *front ? manager.Get(lock, *front) : nullptr;
        ours = window && window->top_level() && window->visible() && !window->destroying;
        active = manager.Active(lock);
    }
    if (!ours)
        DeactivateFor(*front);
    else if (active != *front)
        ActivateWindow(*front, ActivationCause::Followed);
}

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
    ce::ActivateWindow(hwnd, ce::ActivationCause::Asked);
    return TRUE;
}

HWND GetForegroundWindow()
{
    // The window really in front, also when it is another program's.
    if (std::optional<HWND> front = ce::Display::Stacking().Foreground())
        return *front;
    return GetActiveWindow();
}

HWND GetActiveWindow()
{
    auto lock = WindowManager::Instance().Lock();
    return WindowManager::Instance().Active(lock);
}

HWND SetFocus(HWND hwnd)
{
    WindowManager& manager = WindowManager::Instance();
    HWND previous = nullptr;
    {
        auto lock = manager.Lock();
        if (hwnd && !manager.Get(lock, hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        previous = manager.Focus(lock);
        if (previous == hwnd)
            return previous;
        manager.SetFocus(lock, hwnd);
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
    return WindowManager::Instance().Focus(lock);
}

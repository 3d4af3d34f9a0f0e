#include "platform/threads/Thread.h"
#include "platform/threads/ThreadApi.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/MessageContext.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <unistd.h>
#include <utility>

using ce::LocalWindow;
using ce::MessageSource;
using ce::WindowManager;

namespace {

constexpr int kMaxWindowSide = 8192;

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return 0;
    return ce::SendToLocal(window, message, wParam, lParam, MessageSource::ThisProcess, INFINITE).value_or(0);
}

int CopyText(const ce::WString& text, LPWSTR out, int max_count)
{
    if (!out || max_count <= 0)
        return 0;
    int count = std::min(static_cast<int>(text.size()), max_count - 1);
    std::copy(text.begin(), text.begin() + count, out);
    out[count] = 0;
    return count;
}

}

namespace ce {

void ActivateWindow(HWND hwnd)
{
    HWND previous = nullptr;
    {
        WindowManager& manager = WindowManager::Instance();
        auto lock = manager.Lock();
        manager.RaiseLocked(hwnd);
        if (manager.active == hwnd)
            return;
        previous = manager.active;
        manager.active = hwnd;
    }
    Display::Backend().WindowRaised(hwnd);
    if (previous)
        Send(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    if (hwnd)
        Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(previous));
    else if (previous)
        SetFocus(nullptr);
}

void ActivateNextAfter(HWND hwnd)
{
    HWND next = nullptr;
    {
        WindowManager& manager = WindowManager::Instance();
        auto lock = manager.Lock();
        if (manager.active != hwnd)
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

ATOM RegisterClassW(const WNDCLASSW* windowClass)
{
    if (!windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD error = ERROR_SUCCESS;
    ATOM atom = WindowManager::Instance().RegisterClass(*windowClass, error);
    if (!atom)
        SetLastError(error);
    return atom;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE)
{
    DWORD error = ERROR_SUCCESS;
    if (!WindowManager::Instance().UnregisterClass(className, error))
        return ce::FailWith(error);
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    WindowManager& manager = WindowManager::Instance();
    auto window = std::make_shared<ce::Window>();
    {
        auto lock = manager.Lock();
        window->window_class = manager.FindClassLocked(className);
        if (parent && !manager.GetLocked(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    if (!window->window_class) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    if (!parent)
        style &= ~WS_CHILD;
    ce::DisplayBackend& display = ce::Display::Backend();
    SIZE screen = display.ScreenSize();
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = screen.cx;
        height = screen.cy;
    }
    width = std::clamp(width, 0, kMaxWindowSide);
    height = std::clamp(height, 0, kMaxWindowSide);

    bool show = (style & WS_VISIBLE) != 0;
    window->style = style & ~WS_VISIBLE;
    window->ex_style = exStyle;
    window->title = windowName ? ce::WString(windowName) : ce::WString();
    window->rect = RECT { x, y, x + width, y + height };
    window->parent = parent;
    window->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menu) : 0;
    window->proc = window->window_class->proc;
    window->thread_id = GetCurrentThreadId();
    window->queue = ce::MessageQueue::Current();
    window->surface = std::make_shared<ce::Surface>(width, height);
    window->hwnd = display.NewWindowHandle(window->top_level());
    {
        auto lock = manager.Lock();
        manager.AddLocked(window);
    }
    HWND hwnd = window->hwnd;
    display.WindowCreated(hwnd,
        ce::DisplayBackend::WindowDescription { window->window_class->name, window->title, style, exStyle, window->rect });

    CREATESTRUCTW create { param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
        className, exStyle };
    LRESULT created = Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
    if (created == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd))
        return nullptr;
    if (show)
        ShowWindow(hwnd, (exStyle & WS_EX_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd)
{
    WindowManager& manager = WindowManager::Instance();
    auto window = LocalWindow(hwnd);
    if (!window)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    if (window->thread_id != GetCurrentThreadId())
        return ce::FailWith(ERROR_ACCESS_DENIED);
    bool was_visible = false;
    {
        auto lock = manager.Lock();
        if (window->destroying)
            return TRUE;
        window->destroying = true;
        was_visible = window->visible();
        window->style &= ~WS_VISIBLE;
    }
    if (was_visible)
        ce::Display::Backend().WindowShown(hwnd, false);
    ce::ActivateNextAfter(hwnd);

    // The window first, then its children, all still existing.
    ce::MessageContext context;
    ce::CallProcedure(hwnd, window->proc, WM_DESTROY, 0, 0, context);
    std::vector<std::shared_ptr<ce::Window>> children;
    {
        auto lock = manager.Lock();
        children = manager.ChildrenLocked(hwnd);
    }
    for (const auto& child : children)
        DestroyWindow(child->hwnd);
    ce::CallProcedure(hwnd, window->proc, WM_NCDESTROY, 0, 0, context);

    if (window->queue) {
        window->queue->KillTimersOf(hwnd);
        window->queue->DropPostedFor(hwnd);
    }
    {
        auto lock = manager.Lock();
        if (manager.focus == hwnd)
            manager.focus = nullptr;
        manager.RemoveLocked(hwnd);
    }
    ce::Display::Backend().WindowDestroyed(hwnd);
    return TRUE;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_ERASEBKGND: {
        auto window = LocalWindow(hwnd);
        HBRUSH brush = window && window->window_class ? window->window_class->background : nullptr;
        if (!brush || GetObjectType(brush) != OBJ_BRUSH)
            return 0;
        RECT client {};
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        if (BeginPaint(hwnd, &paint))
            EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(hwnd);
        return 0;
    case WM_SETTEXT:
        SetWindowTextW(hwnd, reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    case WM_GETTEXT: {
        auto window = LocalWindow(hwnd);
        return window ? CopyText(window->title, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam)) : 0;
    }
    case WM_GETTEXTLENGTH:
        return GetWindowTextLengthW(hwnd);
    default:
        return 0;
    }
}

BOOL ShowWindow(HWND hwnd, int command)
{
    WindowManager& manager = WindowManager::Instance();
    auto window = LocalWindow(hwnd);
    if (!window)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    bool was_visible = false;
    {
        auto lock = manager.Lock();
        was_visible = window->visible();
    }
    if (command == SW_HIDE) {
        if (!was_visible)
            return FALSE;
        Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
        {
            // A hidden window has nothing to paint until it shows again.
            auto lock = manager.Lock();
            window->style &= ~WS_VISIBLE;
            window->update.Clear();
            window->erase_pending = false;
        }
        ce::Display::Backend().WindowShown(hwnd, false);
        ce::ActivateNextAfter(hwnd);
        return TRUE;
    }
    if (!was_visible) {
        Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        {
            auto lock = manager.Lock();
            window->style |= WS_VISIBLE;
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        ce::Display::Backend().WindowShown(hwnd, true);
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
        if (hwnd && ce::Display::Backend().IsForeignWindow(hwnd))
            return ce::Display::Backend().SetForeignForeground(hwnd) ? TRUE : FALSE;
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
    return WindowManager::Instance().active;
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
        previous = manager.focus;
        if (previous == hwnd)
            return previous;
        manager.focus = hwnd;
    }
    if (previous)
        Send(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd)
        Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus()
{
    auto lock = WindowManager::Instance().Lock();
    return WindowManager::Instance().focus;
}

BOOL IsWindow(HWND hwnd)
{
    auto window = LocalWindow(hwnd);
    if (window)
        return TRUE;
    return hwnd && hwnd != HWND_BROADCAST && ce::Display::Backend().IsForeignWindow(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return FALSE;
    auto lock = WindowManager::Instance().Lock();
    return window->visible() ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd)
{
    auto window = LocalWindow(hwnd);
    return window ? window->parent : nullptr;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    width = std::clamp(width, 0, kMaxWindowSide);
    height = std::clamp(height, 0, kMaxWindowSide);
    {
        auto lock = WindowManager::Instance().Lock();
        bool resized = width != window->rect.right - window->rect.left || height != window->rect.bottom - window->rect.top;
        window->rect = RECT { x, y, x + width, y + height };
        if (resized) {
            window->surface = std::make_shared<ce::Surface>(width, height);
            window->update.Intersect(window->client());
        }
    }
    Send(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    Send(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    if (repaint)
        InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    auto window = LocalWindow(hwnd);
    if (!window || !rect)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    auto lock = WindowManager::Instance().Lock();
    *rect = window->client();
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    auto window = LocalWindow(hwnd);
    if (!window || !rect)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    auto lock = WindowManager::Instance().Lock();
    *rect = window->rect;
    return TRUE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount)
{
    auto window = LocalWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto lock = WindowManager::Instance().Lock();
    return CopyText(window->title, text, maxCount);
}

int GetWindowTextLengthW(HWND hwnd)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return 0;
    auto lock = WindowManager::Instance().Lock();
    return static_cast<int>(window->title.size());
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    ce::WString title = text ? ce::WString(text) : ce::WString();
    {
        auto lock = WindowManager::Instance().Lock();
        window->title = title;
    }
    ce::Display::Backend().WindowTextChanged(hwnd, title);
    return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR className, int maxCount)
{
    auto window = LocalWindow(hwnd);
    if (!window || !window->window_class) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return CopyText(window->window_class->name, className, maxCount);
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index)
{
    auto window = LocalWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto lock = WindowManager::Instance().Lock();
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(window->proc);
    case GWL_STYLE:
        return static_cast<LONG_PTR>(window->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(window->ex_style);
    case GWL_USERDATA:
        return window->user_data;
    case GWL_ID:
        return window->id;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    auto window = LocalWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto lock = WindowManager::Instance().Lock();
    LONG_PTR previous = 0;
    switch (index) {
    case GWL_WNDPROC:
        previous = reinterpret_cast<LONG_PTR>(window->proc);
        window->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_STYLE:
        previous = static_cast<LONG_PTR>(window->style);
        window->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        previous = static_cast<LONG_PTR>(window->ex_style);
        window->ex_style = static_cast<DWORD>(value);
        break;
    case GWL_USERDATA:
        previous = std::exchange(window->user_data, value);
        break;
    case GWL_ID:
        previous = std::exchange(window->id, value);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return previous;
}

// The 32-bit forms cannot hold a pointer on the host; they refuse the
// window procedure rather than cut it.
LONG GetWindowLongW(HWND hwnd, int index)
{
    if (index == GWL_WNDPROC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value)
{
    if (index == GWL_WNDPROC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return 0;
    if (processId)
        *processId = static_cast<DWORD>(getpid());
    return window->thread_id;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    std::optional<ce::WString> wanted_class;
    ATOM wanted_atom = 0;
    if (className && IS_INTRESOURCE(className))
        wanted_atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(className));
    else if (className)
        wanted_class = ce::WString(className);
    {
        WindowManager& manager = WindowManager::Instance();
        auto lock = manager.Lock();
        for (const auto& window : manager.TopLevelLocked()) {
            if (window->destroying)
                continue;
            if (wanted_atom && (!window->window_class || window->window_class->atom != wanted_atom))
                continue;
            if (wanted_class && (!window->window_class || !ce::EqualsIgnoreCase(window->window_class->name, *wanted_class)))
                continue;
            if (windowName && !ce::EqualsIgnoreCase(window->title, windowName))
                continue;
            return window->hwnd;
        }
    }
    if (wanted_atom)
        return nullptr;
    std::optional<ce::WStringView> title;
    if (windowName)
        title = ce::WStringView(windowName);
    std::optional<ce::WStringView> class_view;
    if (wanted_class)
        class_view = ce::WStringView(*wanted_class);
    return ce::Display::Backend().FindForeignWindow(class_view, title);
}

UINT RegisterWindowMessageW(LPCWSTR name)
{
    if (!name || !name[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return WindowManager::Instance().RegisterMessage(name);
}

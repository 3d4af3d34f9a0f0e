/*
 * Registers window classes, creates and destroys windows, and gives the default answer to messages
 * that a window procedure passes on. WindowManager finds a shared ce::Window by its handle; its
 * lock is held here for lookups and state changes and let go before a window procedure is called,
 * as that procedure can call back into these functions. Creation enters the window in the manager
 * and the display before WM_CREATE, so the handler works with a live handle. Destruction belongs
 * to the window's own thread and takes the window out of the manager only after its last message.
 */
#include "platform/gdi/FontLibrary.h"
#include "platform/threads/ThreadApi.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/MessageContext.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>

using ce::LocalWindow;
using ce::WindowManager;

ATOM RegisterClassW(const WNDCLASSW* windowClass)
{
    if (!windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD error = ERROR_SUCCESS;
    ATOM atom = WindowManager::Instance().RegisterClass(*windowClass, error);
    if (!atom) {
        SetLastError(error);
        return 0;
    }
    // A program that registers a window class on a screen paints windows
    // soon, and their text needs the fonts: fontconfig is set up meanwhile.
    if (ce::Display::OnScreen())
        ce::FontLibrary::PrepareAhead();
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
        window->window_class = manager.FindClass(lock, className);
        if (parent && !manager.Get(lock, parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    if (!window->window_class) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    if ((style & WS_CHILD) && !parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    ce::DisplayScreen& display = ce::Display::Screen();
    SIZE screen = display.ScreenSize();
    if (x == CW_USEDEFAULT)
        x = y = 0;
    // The width decides for both sides: on an 800 by 600 screen, a default width with a height of
    // 50 gives 800 by 600. This has to come before the clamp, which would turn CW_USEDEFAULT into
    // 0.
    if (width == CW_USEDEFAULT) {
        width = screen.cx;
        height = screen.cy;
    }
    width = std::clamp(width, 0, ce::Window::kMaxSide);
    height = std::clamp(height, 0, ce::Window::kMaxSide);

    bool show = (style & WS_VISIBLE) != 0;
    // The window starts hidden whatever the caller asked; ShowWindow at the end makes the change
    // to visible, once WM_CREATE has been accepted.
    window->style = style & ~WS_VISIBLE;
    window->ex_style = exStyle;
    window->title = windowName ? ce::WString(windowName) : ce::WString();
    window->rect = RECT { x, y, x + width, y + height };
    window->parent = parent;
    // For a child window the menu parameter is not a menu but the child's id.
    window->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menu) : 0;
    window->proc = window->window_class->proc;
    // Ties the window to the creating thread, the only one from which DestroyWindow accepts it.
    window->thread_id = GetCurrentThreadId();
    window->queue = ce::MessageQueue::Current();
    // Child windows draw into surfaces of their own; nothing composes them
    // into their parent's (the launcher has none).
    window->surface = std::make_shared<ce::Surface>(width, height);
    window->hwnd = display.NewWindowHandle(window->top_level());
    {
        auto lock = manager.Lock();
        // From here on other threads can find the window, so its fields are filled in before this.
        manager.Add(lock, window);
    }
    HWND hwnd = window->hwnd;
    display.WindowCreated(hwnd,
        ce::DisplayScreen::WindowDescription {
            window->window_class->name, window->title, style, exStyle, window->rect });

    CREATESTRUCTW create { param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
        className, exStyle };
    LRESULT created = ce::SendInProcess(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
    if (created == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The WM_CREATE handler may have destroyed the window itself without returning -1; the handle
    // must not be returned then.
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
        // A WM_DESTROY handler that calls DestroyWindow again ends here, instead of starting a
        // second teardown inside the first.
        if (window->destroying)
            return TRUE;
        window->destroying = true;
        // Read before the style bit is cleared, as the display is told of the hiding only if the
        // window was showing.
        was_visible = window->visible();
        window->style &= ~WS_VISIBLE;
    }
    if (was_visible)
        ce::Display::Screen().WindowShown(hwnd, false);
    ce::ActivateNextAfter(hwnd);

    // The window first, then its children, all still existing.
    ce::MessageContext context;
    ce::CallProcedure(hwnd, ce::ProcedureOf(window), WM_DESTROY, 0, 0, context);
    std::vector<std::shared_ptr<ce::Window>> children;
    {
        auto lock = manager.Lock();
        // A copy of the list, walked without the lock: each child's DestroyWindow takes the lock
        // itself and removes the child from the manager.
        children = manager.Children(lock, hwnd);
    }
    for (const auto& child : children)
        DestroyWindow(child->hwnd);
    // The procedure is looked up afresh, since handling WM_DESTROY may have replaced it.
    ce::CallProcedure(hwnd, ce::ProcedureOf(window), WM_NCDESTROY, 0, 0, context);

    if (window->queue) {
        // Done after the last message, so that timers set and messages posted by the handlers
        // above go too and none is left for a dead handle.
        window->queue->KillTimersOf(hwnd);
        window->queue->DropPostedFor(hwnd);
    }
    {
        auto lock = manager.Lock();
        manager.Remove(lock, hwnd);
    }
    ce::Display::Screen().WindowDestroyed(hwnd);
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
        // A class background of (HBRUSH)(COLOR_WINDOW + 1) is that system
        // colour.
        if (HBRUSH system = GetSysColorBrush(static_cast<int>(reinterpret_cast<std::intptr_t>(brush) - 1)))
            brush = system;
        // Without a usable brush nothing is painted, and the 0 tells the sender that the
        // background was not erased.
        if (!brush || GetObjectType(brush) != OBJ_BRUSH)
            return 0;
        RECT client {};
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // Beginning and ending a paint with nothing drawn marks the area as painted; otherwise
        // WM_PAINT would keep coming.
        if (BeginPaint(hwnd, &paint))
            EndPaint(hwnd, &paint);
        return 0;
    }
    // A change that only moves the window has SWP_NOSIZE set and yields WM_MOVE alone. A procedure
    // that keeps this message to itself gets neither WM_MOVE nor WM_SIZE from here.
    case WM_WINDOWPOSCHANGED: {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!position)
            return 0;
        // The client area is the whole window.
        if (!(position->flags & SWP_NOMOVE)) {
            ce::SendInProcess(
                hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(position->x), static_cast<WORD>(position->y)));
        }
        if (!(position->flags & SWP_NOSIZE)) {
            ce::SendInProcess(
                hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(position->cx), static_cast<WORD>(position->cy)));
        }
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
        // wParam counts the terminator: with 5, the title "Launcher" is copied as "Laun" and the
        // answer is 4.
        return window ? ce::CopyWindowText(window->title, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam))
                      : 0;
    }
    case WM_GETTEXTLENGTH:
        return GetWindowTextLengthW(hwnd);
    default:
        return 0;
    }
}

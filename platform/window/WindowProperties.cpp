/*
 * Implements the window API calls that read or change single properties, and those that find a
 * window or register a message name. A handle is first resolved with LocalWindow, and the shared
 * pointer it returns keeps the object alive while the call works on it. State that other threads
 * may change is mostly read and written under the manager's lock, which is released before the
 * display is called. IsWindow and FindWindowW also look among other programs' windows; the other
 * calls that take a handle fail for one that is not local.
 */
#include "platform/threads/ThreadApi.h"
#include "platform/window/DisplayBackend.h"
#include "platform/window/RegisteredMessages.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <unistd.h>
#include <utility>

using ce::LocalWindow;
using ce::WindowManager;

namespace ce {

int CopyWindowText(const WString& text, LPWSTR out, int max_count)
{
    if (!out || max_count <= 0)
        return 0;
    // One place is kept for the terminator: a 7-character text with max_count 5 copies min(7, 4) =
    // 4 characters, writes the zero at index 4 and returns 4. With max_count 1 only the terminator
    // is written.
    int count = std::min(static_cast<int>(text.size()), max_count - 1);
    std::copy(text.begin(), text.begin() + count, out);
    out[count] = 0;
    return count;
}

}

BOOL IsWindow(HWND hwnd)
{
    auto window = LocalWindow(hwnd);
    if (window)
        return TRUE;
    // Other programs' windows count too, which lets SetWindowPos accept one as the window to
    // insert after. The broadcast handle is a send target and not a window, so it is refused
    // before the display is asked.
    return hwnd && hwnd != HWND_BROADCAST && ce::Display::Foreign().Contains(hwnd) ? TRUE : FALSE;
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

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    auto window = LocalWindow(hwnd);
    // A null rectangle is reported with the same error as a bad handle.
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

// The stored title is copied directly, without a message to the window procedure. A return of 0
// may also mean an empty title or an unusable buffer, and neither of these sets the last error.
int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount)
{
    auto window = LocalWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto lock = WindowManager::Instance().Lock();
    return ce::CopyWindowText(window->title, text, maxCount);
}

int GetWindowTextLengthW(HWND hwnd)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return 0;
    auto lock = WindowManager::Instance().Lock();
    // The terminator is not counted, so a buffer for GetWindowTextW needs one place more.
    return static_cast<int>(window->title.size());
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return ce::FailWith(ERROR_INVALID_WINDOW_HANDLE);
    ce::WString title = text ? ce::WString(text) : ce::WString();
    {
        // Only the assignment is under the lock. The display gets the local copy afterwards, so it
        // is not called with the lock held and does not read a title that another thread may be
        // replacing.
        auto lock = WindowManager::Instance().Lock();
        window->title = title;
    }
    ce::Display::Screen().WindowTextChanged(hwnd, title);
    return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR className, int maxCount)
{
    auto window = LocalWindow(hwnd);
    if (!window || !window->window_class) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // This is the name as spelled at registration; the folded form serves only as the table's key.
    return ce::CopyWindowText(window->window_class->name, className, maxCount);
}

// Zero is both a possible value and the failure result, and success leaves the last error alone. A
// caller that must tell them apart clears the last error before the call.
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
    // The old value is read and the new one stored under one hold of the lock, so two threads
    // setting the same field each get the value they really replaced. For the window procedure,
    // that value is what a subclassing caller chains to.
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
    // The cast keeps the low 32 bits: a style of 0x80000000 comes back as a negative LONG with the
    // same bits.
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value)
{
    if (index == GWL_WNDPROC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The value is sign-extended on the way in, but a style is cut back to a DWORD, so its 32 bits
    // arrive unchanged.
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    auto window = LocalWindow(hwnd);
    if (!window)
        return 0;
    // A local window belongs to this process, so its id is the answer. On failure the caller's
    // variable is left as it was.
    if (processId)
        *processId = static_cast<DWORD>(getpid());
    return window->thread_id;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    // At most one of the two class filters is set: an atom is compared by number, a string without
    // regard to case. With neither, any class matches, just as a null windowName matches any
    // title.
    std::optional<ce::WString> wanted_class;
    ATOM wanted_atom = 0;
    if (className && IS_INTRESOURCE(className))
        wanted_atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(className));
    else if (className)
        wanted_class = ce::WString(className);
    {
        WindowManager& manager = WindowManager::Instance();
        auto lock = manager.Lock();
        // The stack is walked from the top, so among several matches the frontmost wins. The
        // search takes in top-level windows only.
        for (const auto& window : manager.TopLevel(lock)) {
            if (window->destroying)
                continue;
            if (wanted_atom && (!window->window_class || window->window_class->atom != wanted_atom))
                continue;
            if (wanted_class
                && (!window->window_class || !ce::EqualsIgnoreCase(window->window_class->name, *wanted_class)))
                continue;
            if (windowName && !ce::EqualsIgnoreCase(window->title, windowName))
                continue;
            return window->hwnd;
        }
    }
    // Atoms are handed out by this process's own manager and mean nothing for another program's
    // windows, so the search ends here.
    if (wanted_atom)
        return nullptr;
    std::optional<ce::WStringView> title;
    if (windowName)
        title = ce::WStringView(windowName);
    // The view points into wanted_class, which therefore has to outlive the call to Find.
    std::optional<ce::WStringView> class_view;
    if (wanted_class)
        class_view = ce::WStringView(*wanted_class);
    return ce::Display::Foreign().Find(class_view, title);
}

UINT RegisterWindowMessageW(LPCWSTR name)
{
    if (!name || !name[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return ce::RegisteredMessages::Instance().Register(name);
}

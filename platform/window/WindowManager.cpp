/*
 * Keeps the process's window and class tables and answers lookup, stacking and paint questions
 * from them under one mutex. A class is registered first and windows then point to it; the count
 * kept by Add and Remove stops it from being unregistered while in use. The window table maps
 * handles to objects, while the stack holds just the handles of top-level windows, so walks over
 * the stack go back through Get. Raise and Place work in two bands, topmost windows ahead of
 * ordinary ones, and FindWindowToPaint follows that order down into the children.
 */
#include "platform/window/WindowManager.h"

#include "platform/core/LastError.h"

#include <algorithm>

namespace ce {

WindowManager& WindowManager::Instance()
{
    // Never destroyed: threads still running at exit may use it.
    static WindowManager& manager = *new WindowManager;
    return manager;
}

ATOM WindowManager::RegisterClass(const WNDCLASSW& description, DWORD& error)
{
    // The atom test must come before the read of the first character: an atom is a small number in
    // a pointer's place and cannot be dereferenced.
    if (!description.lpszClassName || IS_INTRESOURCE(description.lpszClassName) || !description.lpszClassName[0]) {
        error = ERROR_INVALID_PARAMETER;
        return 0;
    }
    std::lock_guard lock(m_mutex);
    WString key = FoldedCopy(description.lpszClassName);
    if (m_classes.count(key)) {
        error = ERROR_CLASS_ALREADY_EXISTS;
        return 0;
    }
    auto window_class = std::make_shared<WindowClass>();
    // Atoms count up from 0xC000, so the first class gets 0xC000 and the next 0xC001;
    // unregistering a class does not give its number back.
    window_class->atom = m_next_class_atom++;
    window_class->name = description.lpszClassName;
    window_class->style = description.style;
    window_class->proc = description.lpfnWndProc;
    window_class->instance = description.hInstance;
    window_class->background = description.hbrBackground;
    m_classes.emplace(std::move(key), window_class);
    return window_class->atom;
}

bool WindowManager::UnregisterClass(LPCWSTR name, DWORD& error)
{
    Held held(m_mutex);
    auto window_class = FindClass(held, name);
    if (!window_class) {
        error = ERROR_CLASS_DOES_NOT_EXIST;
        return false;
    }
    if (window_class->window_count > 0) {
        error = ERROR_CLASS_HAS_WINDOWS;
        return false;
    }
    // The argument may have been an atom, so the key is rebuilt from the name stored in the class.
    m_classes.erase(FoldedCopy(window_class->name));
    return true;
}

std::shared_ptr<WindowClass> WindowManager::FindClass(const Held&, LPCWSTR name_or_atom)
{
    if (!name_or_atom)
        return nullptr;
    if (IS_INTRESOURCE(name_or_atom)) {
        auto atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name_or_atom));
        // The map is keyed by folded name, so finding an atom takes a walk over the classes.
        for (const auto& [key, window_class] : m_classes) {
            if (window_class->atom == atom)
                return window_class;
        }
        return nullptr;
    }
    auto it = m_classes.find(FoldedCopy(name_or_atom));
    return it == m_classes.end() ? nullptr : it->second;
}

void WindowManager::Add(const Held& held, const std::shared_ptr<Window>& window)
{
    // The table entry comes first: Raise looks the window up through Get and would return early
    // without it.
    m_windows[reinterpret_cast<std::uintptr_t>(window->hwnd)] = window;
    if (window->window_class)
        ++window->window_class->window_count;
    if (window->top_level()) {
        m_stack.insert(m_stack.begin(), window->hwnd);
        Raise(held, window->hwnd);
    }
}

void WindowManager::Remove(const Held&, HWND hwnd)
{
    auto it = m_windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    if (it == m_windows.end())
        return;
    if (it->second->window_class)
        --it->second->window_class->window_count;
    // This drops the manager's reference only; a caller still holding the shared pointer keeps a
    // valid object.
    m_windows.erase(it);
    std::erase(m_stack, hwnd);
    if (m_active == hwnd)
        m_active = nullptr;
    if (m_focus == hwnd)
        m_focus = nullptr;
}

std::shared_ptr<Window> WindowManager::Get(const Held&, HWND hwnd)
{
    auto it = m_windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == m_windows.end() ? nullptr : it->second;
}

// For callers that do not hold the lock. The mutex is not recursive, so code that already has a
// Held must use the other overload.
std::shared_ptr<Window> WindowManager::Get(HWND hwnd)
{
    Held held(m_mutex);
    return Get(held, hwnd);
}

std::vector<std::shared_ptr<Window>> WindowManager::TopLevel(const Held& held)
{
    std::vector<std::shared_ptr<Window>> windows;
    for (HWND hwnd : m_stack) {
        if (auto window = Get(held, hwnd))
            windows.push_back(window);
    }
    return windows;
}

void WindowManager::Raise(const Held& held, HWND hwnd)
{
    auto window = Get(held, hwnd);
    if (!window || !window->top_level())
        return;
    std::erase(m_stack, hwnd);
    // A topmost window goes to the very top; any other below the topmost ones.
    auto position = m_stack.begin();
    // With topmost T and ordinary A and B stacked as T, A, B, raising B leaves T, A after the
    // erase; the first ordinary window is A, so the result is T, B, A. With no other ordinary
    // window the search ends at end(), below all the topmost ones.
    if (!(window->ex_style & WS_EX_TOPMOST)) {
        position = std::find_if(m_stack.begin(), m_stack.end(), [this, &held](HWND other) {
            auto candidate = Get(held, other);
            return candidate && !(candidate->ex_style & WS_EX_TOPMOST);
        });
    }
    m_stack.insert(position, hwnd);
}

void WindowManager::Place(const Held& held, HWND hwnd, HWND insert_after)
{
    auto window = Get(held, hwnd);
    if (!window || !window->top_level() || insert_after == hwnd)
        return;
    if (insert_after == HWND_TOPMOST) {
        window->ex_style |= WS_EX_TOPMOST;
    } else if (insert_after == HWND_NOTOPMOST || insert_after == HWND_BOTTOM) {
        window->ex_style &= ~WS_EX_TOPMOST;
    } else if (insert_after != HWND_TOP) {
        auto above = Get(held, insert_after);
        if (!above || !above->top_level())
            return;
        // The window joins the band of the one above it, so the bands stay unbroken. Placing B
        // below topmost T in T, A, B makes B topmost and gives T, B, A. The search runs after the
        // erase, which is why insert_after == hwnd had to be turned away earlier.
        window->ex_style = (window->ex_style & ~WS_EX_TOPMOST) | (above->ex_style & WS_EX_TOPMOST);
        std::erase(m_stack, hwnd);
        m_stack.insert(std::find(m_stack.begin(), m_stack.end(), insert_after) + 1, hwnd);
        return;
    }
    if (insert_after == HWND_BOTTOM) {
        std::erase(m_stack, hwnd);
        m_stack.push_back(hwnd);
        return;
    }
    Raise(held, hwnd);
}

std::vector<std::shared_ptr<Window>> WindowManager::WindowsOfThread(const Held&, DWORD thread_id)
{
    std::vector<std::shared_ptr<Window>> windows;
    for (const auto& [key, window] : m_windows) {
        if (window->thread_id == thread_id)
            windows.push_back(window);
    }
    return windows;
}

std::vector<std::shared_ptr<Window>> WindowManager::Children(const Held&, HWND parent)
{
    std::vector<std::shared_ptr<Window>> windows;
    for (const auto& [key, window] : m_windows) {
        if (window->parent == parent && !window->top_level())
            windows.push_back(window);
    }
    // The hash map has no useful order; sorting by handle makes repeated calls agree.
    std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a->hwnd < b->hwnd; });
    return windows;
}

HWND WindowManager::FindWindowToPaint(const Held& held, DWORD thread_id, HWND filter)
{
    auto within = [&](const std::shared_ptr<Window>& window) {
        for (HWND hwnd = window->hwnd; hwnd;) {
            if (hwnd == filter)
                return true;
            auto current = Get(held, hwnd);
            // The climb ends at a top-level window, even one with a parent set, so a popup does
            // not count as lying within that parent.
            hwnd = current && !current->top_level() ? current->parent : nullptr;
        }
        return false;
    };
    auto wanted = [&](const std::shared_ptr<Window>& window) {
        return window->thread_id == thread_id && window->visible() && !window->update.Empty() && !window->destroying
            && (!filter || within(window));
    };
    // A depth-first walk with the vector as its stack, next window at the back, hence the reversed
    // pushes. If A is above B and has children 3 and 5, the order is A, 3, 5, B. Children are
    // visited even when their parent is not wanted, since they may belong to another thread or be
    // the filter window.
    std::vector<std::shared_ptr<Window>> pending = TopLevel(held);
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        auto window = pending.back();
        pending.pop_back();
        if (wanted(window))
            return window->hwnd;
        auto children = Children(held, window->hwnd);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

}

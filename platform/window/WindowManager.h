#pragma once

#include "platform/window/Window.h"

#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ce {

// The process's windows, classes, stacking order, active and focus window.
// One lock guards them all; it is never held while a window procedure
// runs.
class WindowManager {
public:
    static WindowManager& Instance();

    // The manager's lock. The operations that take a `Held` run under it:
    // the caller passes the lock it holds.
    using Held = std::unique_lock<std::mutex>;
    Held Lock() { return Held(m_mutex); }

    // Classes.
    ATOM RegisterClass(const WNDCLASSW& description, DWORD& error);
    bool UnregisterClass(LPCWSTR name, DWORD& error);
    std::shared_ptr<WindowClass> FindClass(const Held&, LPCWSTR name_or_atom);

    void Add(const Held&, const std::shared_ptr<Window>& window);
    void Remove(const Held&, HWND hwnd);
    std::shared_ptr<Window> Get(const Held&, HWND hwnd);
    std::shared_ptr<Window> Get(HWND hwnd);

    // Top-level windows, top of the stack first; topmost ones above.
    std::vector<std::shared_ptr<Window>> TopLevel(const Held&);
    void Raise(const Held&, HWND hwnd);
    // Places a top-level window as SetWindowPos does: HWND_TOP at the top
    // of its band, HWND_BOTTOM at the very bottom (out of the top-most
    // band), HWND_TOPMOST and HWND_NOTOPMOST at the top of that band, or
    // just below another window of this process, in that window's band.
    // A window of another process leaves this process's order as it is.
    void Place(const Held&, HWND hwnd, HWND insert_after);
    std::vector<std::shared_ptr<Window>> WindowsOfThread(const Held&, DWORD thread_id);
    std::vector<std::shared_ptr<Window>> Children(const Held&, HWND parent);

    // A visible window of the thread with something to paint, the filter
    // window or one of its children; parents before their children.
    HWND FindWindowToPaint(const Held&, DWORD thread_id, HWND filter);

    // The active (foreground) window and the window with the keyboard
    // focus, among this process's windows.
    HWND Active(const Held&) const { return m_active; }
    void SetActive(const Held&, HWND hwnd) { m_active = hwnd; }
    HWND Focus(const Held&) const { return m_focus; }
    void SetFocus(const Held&, HWND hwnd) { m_focus = hwnd; }

private:
    WindowManager() = default;

    std::mutex m_mutex;
    // Not a HandleMap: a window's handle is given by the display (on X the
    // top-level window's id, the same in every process), not counted up by
    // the table, and the windows share one lock with their stacking order,
    // activation and focus, which change together.
    std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> m_windows;
    std::vector<HWND> m_stack; // top first
    HWND m_active { nullptr };
    HWND m_focus { nullptr };
    std::map<WString, std::shared_ptr<WindowClass>> m_classes; // by folded name
    ATOM m_next_class_atom { 0xC000 };
};

}

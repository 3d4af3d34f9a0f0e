/*
 * Provides a display backend that shows nothing, so that windows, painting and message boxes work
 * within one process. Most calls do nothing or answer that there is nothing there, and the callers
 * then rely on their own state. NullDisplay owns the four parts and hands them out by reference,
 * and each can be supplied from outside.
 */
#pragma once

#include "platform/window/DisplayBackend.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace ce {

// No display: windows live only in this process, nothing is presented and
// no other process is reachable.
class NullScreen : public DisplayScreen {
public:
    HWND NewWindowHandle(bool top_level) override;
    void WindowCreated(HWND, const WindowDescription&) override {}
    void WindowDestroyed(HWND) override {}
    void WindowShown(HWND, bool) override {}
    void WindowMoved(HWND, const RECT&) override {}
    void WindowTextChanged(HWND, WStringView) override {}
    void Present(HWND, const Surface&, const RECT&) override {}
    // A fixed size, which also sets the size of the surface that GetDC draws on for a null window.
    SIZE ScreenSize() override { return SIZE { 800, 480 }; }
    // poll ignores a negative descriptor, so the queue's wait is never ended by this screen.
    int EventFd() override { return -1; }
    void Pump() override {}

private:
    // Atomic, because threads may create windows at the same time. The start is not zero, as a
    // zero handle means no window.
    std::atomic<std::uintptr_t> m_next { 0x00010000 };
};

// Only this process's windows: the window system keeps their order itself.
class NullStacking : public DisplayStacking {
public:
    void WindowRaised(HWND) override {}
    void WindowRestacked(HWND, bool, HWND) override {}
    void Focus(HWND) override {}
    std::vector<StackedWindow> StackingOrder() override { return {}; }
    // An empty optional says that the display has no answer, which differs from a null window
    // handle.
    std::optional<HWND> Foreground() override { return std::nullopt; }
};

// Lookups find no window of another process, and a notification takes the same path as a post.
class NullForeignWindows : public ForeignWindows {
public:
    HWND Find(std::optional<WStringView>, std::optional<WStringView>) override { return nullptr; }
    bool Contains(HWND) override { return false; }
    bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout_ms, LRESULT* result) override;
    bool Notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return Post(hwnd, message, wParam, lParam);
    }
    void Broadcast(UINT, WPARAM, LPARAM, bool) override {}
    bool SetForeground(HWND) override;
    bool Show(HWND, int) override { return false; }
};

class NullMessageBoxes : public MessageBoxDisplay {
public:
    // False sends the box to its headless default answer, so Hide has nothing to take down.
    bool Show(int, HWND, WStringView, WStringView, UINT) override { return false; }
    void Hide(int) override {}
};

// The null parts; a test replaces any of them with a recording one.
class NullDisplay : public DisplayBackend {
public:
    // Ownership of the given parts passes to this object. The accessors below dereference the
    // members unchecked, so each must be set once construction ends.
    NullDisplay(std::unique_ptr<DisplayScreen> screen = nullptr, std::unique_ptr<ForeignWindows> foreign = nullptr,
        std::unique_ptr<MessageBoxDisplay> boxes = nullptr, std::unique_ptr<DisplayStacking> stacking = nullptr);

    DisplayScreen& Screen() override { return *m_screen; }
    DisplayStacking& Stacking() override { return *m_stacking; }
    ForeignWindows& Foreign() override { return *m_foreign; }
    MessageBoxDisplay& MessageBoxes() override { return *m_boxes; }
    bool OnScreen() const override { return false; }

private:
    std::unique_ptr<DisplayScreen> m_screen;
    std::unique_ptr<DisplayStacking> m_stacking;
    std::unique_ptr<ForeignWindows> m_foreign;
    std::unique_ptr<MessageBoxDisplay> m_boxes;
};

}

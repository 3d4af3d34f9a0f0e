#pragma once

#include "platform/window/DisplayBackend.h"

#include <atomic>
#include <cstdint>

namespace ce {

// No display: windows live only in this process, nothing is presented and
// no other process is reachable.
class NullDisplay : public DisplayBackend {
public:
    HWND NewWindowHandle(bool top_level) override;
    void WindowCreated(HWND, const WindowDescription&) override { }
    void WindowDestroyed(HWND) override { }
    void WindowShown(HWND, bool) override { }
    void WindowRaised(HWND) override { }
    void WindowMoved(HWND, const RECT&) override { }
    void WindowTextChanged(HWND, WStringView) override { }
    void Present(HWND, const Surface&, const RECT&) override { }
    SIZE ScreenSize() override { return SIZE { 800, 480 }; }

    HWND FindForeignWindow(std::optional<WStringView>, std::optional<WStringView>) override { return nullptr; }
    bool IsForeignWindow(HWND) override { return false; }
    bool PostToForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool SendToForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout_ms,
        LRESULT* result) override;
    bool NotifyForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return PostToForeign(hwnd, message, wParam, lParam);
    }
    void BroadcastToForeign(UINT, WPARAM, LPARAM, bool) override { }
    bool SetForeignForeground(HWND) override;
    bool ShowForeignWindow(HWND, int) override { return false; }

    bool ShowMessageBox(int, HWND, WStringView, WStringView, UINT) override { return false; }
    void HideMessageBox(int) override { }

    int EventFd() override { return -1; }
    void Pump() override { }

private:
    std::atomic<std::uintptr_t> m_next { 0x00010000 };
};

}

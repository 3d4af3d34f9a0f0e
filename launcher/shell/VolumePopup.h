#pragma once

#include "platform/window/WindowTypes.h"
#include "ui/VolumeGauge.h"

#include <memory>

namespace launcher::shell {

// The volume bar: a small top-most window at the bottom of the screen that
// shows the VolumeGauge for two seconds after each volume step and then
// hides itself. Each show and each hide tells the navigation program, the
// DMB player and the settings program the volume. Lives on the main thread;
// the main window owns it and hands it the volume keys.
class VolumePopup {
public:
    static constexpr const WCHAR* kClassName = u"VOLWND";
    static constexpr const WCHAR* kTitle = u"VOLUMEBAR";
    // Not centred: the bar sits where the device's does.
    static constexpr RECT kPlace { 234, 420, 546, 470 };
    static constexpr UINT_PTR kHideTimer = 8;
    static constexpr UINT kShownTime = 2000;

    explicit VolumePopup(HINSTANCE instance);
    ~VolumePopup();
    VolumePopup(const VolumePopup&) = delete;
    VolumePopup& operator=(const VolumePopup&) = delete;

    // Registers the class and makes the window, hidden, with its gauge.
    // False when the system refuses either; the launcher then goes on
    // without a volume bar.
    bool Create();
    // SW_SHOW or SW_HIDE; nothing without a gauge.
    void Show(int showCommand);
    // The last show command given: SW_HIDE or SW_SHOW.
    int ShowState() const { return m_show_state; }
    // Keeps the bar shown kShownTime from now.
    void RestartHideTimer();

    HWND Window() const { return m_window; }
    bool HasGauge() const { return m_gauge != nullptr; }

    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void Hide();

    HINSTANCE m_instance { nullptr };
    HWND m_window { nullptr };
    bool m_class_registered { false };
    int m_show_state { SW_HIDE };
    std::unique_ptr<ui::VolumeGauge> m_gauge;
};

}

/*
 * Shows the volume bar in a topmost window of its own for a short time after a volume key.
 * WindowProc ties the window to its object and passes messages to Handle: a volume key shows the
 * bar and restarts the hide timer, and the timer's message hides it again. The gauge exists from
 * the end of Create until WM_DESTROY; outside that span Show does nothing and Paint draws nothing.
 */
#include "shell/VolumePopup.h"

#include "base/MessageCatalogue.h"
#include "platform/module/ModuleApi.h"
#include "platform/window/WindowApi.h"
#include "programs/ProgramController.h"
#include "shell/ProgramResources.h"

namespace launcher::shell {

namespace {

constexpr int kWidth = VolumePopup::kPlace.right - VolumePopup::kPlace.left;
constexpr int kHeight = VolumePopup::kPlace.bottom - VolumePopup::kPlace.top;

VolumePopup* PopupOf(HWND hwnd)
{
    return reinterpret_cast<VolumePopup*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
}

void NotifyVolume()
{
    programs::ProgramController::NotifyVolume();
}

}

VolumePopup::VolumePopup(HINSTANCE instance)
    : m_instance(instance)
{
}

VolumePopup::~VolumePopup()
{
    // WM_DESTROY may have been sent as a plain message, which drops the gauge but leaves the
    // window standing. With the pointer cleared, the WM_DESTROY from DestroyWindow gets default
    // handling and posts no second quit message.
    if (m_window) {
        // Gone without a word: the end of the launcher was told to the
        // window already.
        SetWindowLongPtrW(m_window, GWL_USERDATA, 0);
        DestroyWindow(m_window);
    }
    // After the window, since a class cannot be unregistered while a window of it exists.
    if (m_class_registered)
        UnregisterClassW(kClassName, m_instance);
}

bool VolumePopup::Create()
{
    WNDCLASSW description {};
    description.style = CS_HREDRAW | CS_VREDRAW;
    description.lpfnWndProc = &VolumePopup::WindowProc;
    description.hInstance = m_instance;
    description.hIcon = LoadIconW(m_instance, MAKEINTRESOURCEW(kApplicationIcon));
    // Never erased by the system: the gauge paints the whole window.
    description.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    description.lpszClassName = kClassName;
    if (!RegisterClassW(&description))
        return false;
    m_class_registered = true;

    // The last argument reaches WindowProc as lpCreateParams in WM_CREATE.
    m_window = CreateWindowExW(WS_EX_TOPMOST, kClassName, kTitle, WS_VISIBLE, kPlace.left, kPlace.top, kWidth, kHeight,
        nullptr, nullptr, m_instance, this);
    if (!m_window)
        return false;
    ShowWindow(m_window, SW_HIDE);
    UpdateWindow(m_window);
    m_show_state = SW_HIDE;

    m_gauge = std::make_unique<ui::VolumeGauge>();
    m_gauge->SetRect(0, 0, kWidth, kHeight);
    m_gauge->SetShown(1);
    m_gauge->Create(m_window);
    return true;
}

void VolumePopup::Show(int showCommand)
{
    if (!m_gauge)
        return;
    m_show_state = showCommand;
    ShowWindow(m_window, showCommand);
    if (showCommand == SW_SHOW) {
        SetForegroundWindow(m_window);
        // A bar already on screen gets no paint from ShowWindow; this makes a further key press
        // draw it again.
        InvalidateRect(m_window, nullptr, TRUE);
    }
}

void VolumePopup::RestartHideTimer()
{
    KillTimer(m_window, kHideTimer);
    SetTimer(m_window, kHideTimer, kShownTime, nullptr);
}

LRESULT VolumePopup::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* popup = static_cast<VolumePopup*>(create->lpCreateParams);
        // Known from here on: the window's first messages come before
        // CreateWindowExW returns.
        popup->m_window = hwnd;
        SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(popup));
    }
    // Null before WM_CREATE has stored the pointer and after the destructor has cleared it.
    if (VolumePopup* popup = PopupOf(hwnd))
        return popup->Handle(message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT VolumePopup::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Zero lets the creation go on; -1 would make CreateWindowExW fail.
    case WM_CREATE:
    case WM_ERASEBKGND:
        return 0;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_TIMER:
        if (wParam == kHideTimer)
            Hide();
        return 0;
    case WM_LAUNCHER_KEY:
        if (wParam == KEY_VOLUME_UP || wParam == KEY_VOLUME_DOWN) {
            Show(SW_SHOW);
            RestartHideTimer();
            NotifyVolume();
        }
        return 0;
    case WM_DESTROY:
        m_gauge.reset();
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(m_window, message, wParam, lParam);
    }
}

void VolumePopup::Paint()
{
    PAINTSTRUCT paint {};
    // Needed even without a gauge: BeginPaint validates the window, and WM_PAINT would otherwise
    // keep coming.
    HDC hdc = BeginPaint(m_window, &paint);
    if (m_gauge)
        m_gauge->Paint(hdc);
    EndPaint(m_window, &paint);
}

void VolumePopup::Hide()
{
    // A window timer repeats until it is killed, so without this Hide would run again after
    // another kShownTime.
    KillTimer(m_window, kHideTimer);
    if (m_gauge) {
        m_show_state = SW_HIDE;
        ShowWindow(m_window, SW_HIDE);
    }
    NotifyVolume();
}

}

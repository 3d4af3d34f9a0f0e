#pragma once

#include "platform/window/WindowTypes.h"
#include "ui/LauncherScreen.h"
#include "ui/PopupDialog.h"

#include <memory>
#include <vector>

namespace launcher::ui {

// The process-wide owner of the launcher's screens: the home screen and,
// above it while open, the popup. It opens and closes them on request,
// paints them when the main window paints and hands the main window's taps
// and screen messages to the screen on top. Made while the main window is
// created and released when it is destroyed; main thread only.
class ScreenManager {
public:
    static ScreenManager* Instance();
    static void Release();

    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    bool SetMainWindow(HWND mainWindow);
    HWND MainWindow() const { return m_main_window; }
    void Paint(HDC hdc);
    // Carries out the screen requests of 2027 and 2028 and hands every
    // message on to the screen on top. A message from another process
    // reaches it only through AdmitScreenMessage.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OpenScreen(LPARAM screenId);
    void CloseScreen(LPARAM screenId);

    LauncherScreen* HomeScreen() const { return m_home_screen.get(); }
    PopupDialog* Popup() const { return m_popup.get(); }

private:
    ScreenManager() = default;

    template <typename Screen>
    void Open(std::unique_ptr<Screen>& slot, int x, int y, int width, int height);
    template <typename Screen>
    void Close(std::unique_ptr<Screen>& slot);

    HWND m_main_window { nullptr };
    std::unique_ptr<LauncherScreen> m_home_screen;
    std::unique_ptr<PopupDialog> m_popup;
    // Screens closed while a message is being handled, deleted when the
    // outermost one is done (see HandleMessage).
    std::vector<std::unique_ptr<Control>> m_closed;
    int m_handling_depth { 0 };
};

}

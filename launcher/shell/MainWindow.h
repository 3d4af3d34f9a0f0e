#pragma once

#include "platform/window/WindowTypes.h"
#include "settings/DeviceSettings.h"
#include "shell/Application.h"
#include "shell/KeyMonitor.h"
#include "shell/MiddlewareApi.h"
#include "shell/ServiceTapSequence.h"
#include "shell/VolumePopup.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace launcher::shell {

// The main window's class (CS_HREDRAW | CS_VREDRAW, MainWindow::WindowProc,
// the application icon, a white background) under `className`. The class
// atom, 0 on failure.
ATOM RegisterMainWindowClass(HINSTANCE instance, LPCWSTR className);

// The hub of the launcher, behind the main window (class "LAUNCHER",
// 800x480). Its creation builds every process-wide object, starts the key
// monitor, binds the middleware and makes the volume popup; its destruction
// saves the state and tears everything down again. In between it routes:
// taps and screen messages to the ScreenManager, command messages to the
// ProgramController, and it handles the modem's status, its timers, mute
// and unmute, the hardware keys, the backup trigger and the hidden way out
// itself. Each message has one handler, found through a table.
//
// One object per main window, made when the window is created and deleted
// with it; main thread only.
class MainWindow {
public:
    static constexpr UINT_PTR kNavigationTimer = 2;
    static constexpr UINT kNavigationDelay = 3000;
    static constexpr UINT_PTR kCallProgramTimer = 3;
    static constexpr UINT kCallProgramDelay = 30000;
    static constexpr UINT_PTR kTpegTimer = 9;
    static constexpr UINT kTpegPeriod = 60000;
    // How long a volume key lets the posted step go first.
    static constexpr DWORD kVolumeStepPause = 10;
    static constexpr const WCHAR* kVersionFileName = u"version.ini";
    static constexpr const WCHAR* kCallServiceTitle = u"callservice";

    using Handler = LRESULT (MainWindow::*)(UINT message, WPARAM wParam, LPARAM lParam);
    struct MessageHandler {
        UINT message;
        Handler handler;
    };
    struct RegisteredHandler {
        const WCHAR* name;
        Handler handler;
    };

    // The procedure of class "LAUNCHER"; the creation parameter is the
    // Application.
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // The main window of this process while it exists: for what has to
    // reach it from another thread (the end on a termination signal).
    static HWND Current();
    // The object behind a main window.
    static MainWindow* Of(HWND hwnd);

    // The handlers of fixed message numbers, and of the registered
    // messages by name (registered in this order while the window is
    // created).
    static std::span<const MessageHandler> MessageHandlers();
    static std::span<const RegisteredHandler> RegisteredHandlers();

    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Window() const { return m_hwnd; }
    LONG MiddlewareClient() const { return m_middleware_client; }
    bool SoundOn() const { return m_sound_on; }
    const VolumePopup* Popup() const { return m_volume_popup.get(); }
    const KeyMonitor& Keys() const { return m_key_monitor; }
    const MiddlewareApi& Middleware() const { return m_middleware; }
    const ServiceTapSequence& ServiceTaps() const { return m_service_taps; }
    // The numbers the registered messages got, in the order of
    // RegisteredHandlers().
    std::vector<UINT> RegisteredMessages() const;

private:
    MainWindow(HWND hwnd, Application& application);

    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    // Creation and destruction (MainWindowLifecycle.cpp).
    LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam);
    void CheckNamingTool();
    void WriteVersionFile();
    void BindMiddleware();
    void RegisterMessages();

    // Everything in between (MainWindow.cpp).
    LRESULT OnSetFocus(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnPaint(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Ignore(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnCopyData(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnTimer(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnTap(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT ToScreens(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT ToCommands(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnVolumeBarExtend(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnBackup(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMute(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnUnmute(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnKey(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnPowerModeChange(UINT message, WPARAM wParam, LPARAM lParam);

    void AskToLeave();
    void ShowAntennaLevel(const COPYDATASTRUCT& record);

    static const MessageHandler kMessageHandlers[];
    static const RegisteredHandler kRegisteredHandlers[];

    HWND m_hwnd { nullptr };
    Application& m_application;
    // The registered messages' numbers and their handlers, in the order of
    // RegisteredHandlers(), filled while the window is created; looked at
    // before the fixed numbers.
    std::vector<std::pair<UINT, Handler>> m_registered;
    LONG m_middleware_client { MiddlewareApi::kNoClient };
    // Cleared by a mute request, set again by unmute: the TPEG start of
    // every minute waits while the sound is off.
    bool m_sound_on { true };
    ServiceTapSequence m_service_taps { settings::DeviceSettings::kDefaultServiceTaps };
    MiddlewareApi m_middleware;
    KeyMonitor m_key_monitor;
    std::unique_ptr<VolumePopup> m_volume_popup;
    // Set once the destruction has run: the objects it released must not
    // be made again by a message that comes after it.
    bool m_destroyed { false };
};

}

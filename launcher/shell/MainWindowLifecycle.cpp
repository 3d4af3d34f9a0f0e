// The main window's creation and destruction: everything the launcher runs
// on is made while the window is created and released while it is
// destroyed, in these orders.

#include "shell/MainWindow.h"

#include "base/MessageCatalogue.h"
#include "base/ScopedHandle.h"
#include "platform/core/CodePage.h"
#include "platform/devices/MainModule.h"
#include "platform/files/FileApi.h"
#include "platform/window/WindowApi.h"
#include "programs/ProgramController.h"
#include "ui/ScreenManager.h"

namespace launcher::shell {

namespace {

using settings::DeviceSettings;

using programs::ProgramController;
using ui::ScreenManager;

// A naming tool on the SD card runs once: it leaves the marker when it has
// done its work.
constexpr const WCHAR* kNamingTool = u"SDMMC\\R7_Naming.exe";
constexpr const WCHAR* kNamingToolName = u"R7_Naming.exe";
constexpr const WCHAR* kNamingDoneMarker = u"SDMMC\\NAM_COMPLETE";
constexpr const WCHAR* kNamingToolFailed = u"나밍 프로그램을 실행할 수 없습니다.";
constexpr const WCHAR* kConfigurationMissing = u"시스템 설정 파일을 찾을 수 없습니다.";
constexpr const WCHAR* kErrorCaption = u"오류";
// What WinMain returns when the configuration cannot be loaded.
constexpr int kExitConfigurationMissing = 18;

// The version the launcher writes beside itself for the other programs.
constexpr int kVersion[] = { 1, 1, 10 };

}

LRESULT MainWindow::OnCreate(UINT, WPARAM, LPARAM)
{
    if (HWND task_bar = FindWindowW(window_names::kTaskBarClass, nullptr))
        ShowWindow(task_bar, SW_HIDE);

    ScreenManager* screens = ScreenManager::Instance();
    if (!screens)
        return 0;
    screens->SetMainWindow(m_hwnd);
    ProgramController* controller = ProgramController::Instance();
    if (!controller)
        return 0;
    controller->SetMainWindow(m_hwnd);

    CheckNamingTool();

    DeviceSettings& settings = DeviceSettings::Instance();
    if (settings.LoadConfiguration(m_hwnd, m_application.instance)) {
        m_service_taps.SetExpected(settings.ServiceTaps());
        WriteVersionFile();
        SendMessageW(m_hwnd, WM_SCREEN_STATE, SCREEN_OPEN, SCREEN_ID_HOME);
        SetTimer(m_hwnd, kNavigationTimer, kNavigationDelay, nullptr);
        SetTimer(m_hwnd, kCallProgramTimer, kCallProgramDelay, nullptr);
    } else {
        // The launcher cannot work without its configuration; the rest is
        // made all the same and the message loop ends at the quit message.
        MessageBoxW(m_hwnd, kConfigurationMissing, kErrorCaption, MB_OK);
        PostQuitMessage(kExitConfigurationMissing);
    }

    BindMiddleware();
    RegisterMessages();
    m_key_monitor.Start();
    SetTimer(m_hwnd, kTpegTimer, kTpegPeriod, nullptr);
    m_volume_popup = std::make_unique<VolumePopup>(m_application.instance);
    m_volume_popup->Create();
    return 0;
}

void MainWindow::CheckNamingTool()
{
    bool done = DeviceSettings::FileExists(kNamingDoneMarker);
    if (done)
        DeleteFileW(kNamingDoneMarker);
    if (!DeviceSettings::FileExists(kNamingTool))
        return;
    if (done) {
        DeleteFileW(kNamingTool);
        return;
    }
    // The tool still has work to do: it runs, and the launcher leaves to the
    // desktop for it. Leaving posts WM_DESTROY, so the end follows from the
    // message loop once the creation is done.
    ProgramController& controller = *ProgramController::Instance();
    if (!controller.IsProcessRunning(kNamingToolName) && !controller.StartProgram(kNamingTool, u""))
        MessageBoxW(m_hwnd, kNamingToolFailed, kErrorCaption, MB_OK);
    controller.RunItem(ITEM_CMD_LEAVE_TO_DESKTOP);
}

void MainWindow::WriteVersionFile()
{
    WCHAR module_path[MAX_PATH] {};
    GetModuleFileNameW(m_application.instance, module_path, MAX_PATH);
    ce::WString path = module_path;
    std::size_t slash = path.rfind(u'\\');
    path.resize(slash == ce::WString::npos ? 0 : slash);
    path += u"\\";
    path += kVersionFileName;

    DeleteFileW(path.c_str());
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return;
    std::string text = ce::AnsiFromWide(ce::FormatW(u"version v%d.%d.%d", kVersion[0], kVersion[1], kVersion[2]));
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void MainWindow::BindMiddleware()
{
    m_middleware.Load();
    if (MiddlewareApi::RegisterClientProc register_client = m_middleware.RegisterClient())
        m_middleware_client = register_client(m_hwnd);
}

void MainWindow::RegisterMessages()
{
    m_registered.clear();
    for (const RegisteredHandler& entry : RegisteredHandlers())
        m_registered.emplace_back(RegisterWindowMessageW(entry.name), entry.handler);
}

LRESULT MainWindow::OnDestroy(UINT, WPARAM, LPARAM)
{
    // Once only: the launcher posts itself WM_DESTROY when it leaves to the
    // desktop, and the system may send one as well.
    if (m_destroyed)
        return 0;
    m_destroyed = true;

    DeviceSettings::Instance().SaveState();
    ProgramController::Release();
    ScreenManager::Release();
    // The key monitor reads the settings: it stops before they go.
    m_key_monitor.Stop();
    DeviceSettings::Release();
    if (m_middleware_client != MiddlewareApi::kNoClient) {
        if (MiddlewareApi::DeregisterClientProc deregister_client = m_middleware.DeregisterClient())
            deregister_client(m_middleware_client, -1);
    }
    m_middleware.Unload();
    if (m_volume_popup && m_volume_popup->Window())
        SendMessageW(m_volume_popup->Window(), WM_DESTROY, 0, 0);
    PostQuitMessage(0);
    return 0;
}

}

// What a tap on the home screen means: a launcher item by its index, or one
// of the fixed item commands (the volume button, the call program, leaving
// to the desktop, the popup's buttons).

#include "programs/ProgramController.h"

#include "base/MessageCatalogue.h"
#include "platform/core/LastError.h"
#include "platform/core/WideFormat.h"
#include "platform/window/WindowApi.h"
#include "programs/ProgramTexts.h"
#include "settings/DeviceSettings.h"

namespace launcher::programs {

using settings::DeviceSettings;
using settings::LauncherItem;

namespace {

constexpr const WCHAR* kActionStart = u"excute"; // spelled so in every launcher.dat
constexpr const WCHAR* kActionMessage = u"message";
constexpr const WCHAR* kLauncherCaption = u"Launcher";
constexpr const WCHAR* kShellFailedFormat = u"explorer excute failed [err:%d]";

bool Equals(const WCHAR* field, const WCHAR* text)
{
    return ce::WStringView(field) == ce::WStringView(text);
}

// The navigation program and the DMB player are told the item's message
// when they are brought forward, and may be locked.
bool IsLockableItem(const LauncherItem& item)
{
    return Equals(item.title, kNavigationItemTitle) || Equals(item.title, kDmbItemTitle);
}

void PostItemMessage(HWND hwnd, const LauncherItem& item)
{
    // The values are 32-bit on the device: wParam is taken as unsigned,
    // lParam as signed.
    PostMessageW(hwnd, static_cast<UINT>(item.message), static_cast<DWORD>(item.wparam), item.lparam);
}

void RunLauncherItem(ProgramController& controller, const LauncherItem& item)
{
    if (Equals(item.action, kActionMessage)) {
        if (HWND hwnd = FindWindowW(nullptr, item.exetitle))
            PostItemMessage(hwnd, item);
        else
            controller.ReportError(item.error);
        return;
    }
    if (!Equals(item.action, kActionStart))
        return;
    if (HWND hwnd = FindWindowW(nullptr, item.exetitle)) {
        SetForegroundWindow(hwnd);
        if (IsLockableItem(item))
            PostItemMessage(hwnd, item);
        ShowWindow(hwnd, SW_SHOW);
        return;
    }
    if (IsLockableItem(item) && UsageLocked()) {
        bool navigation = Equals(item.title, kNavigationItemTitle);
        controller.ReportError(navigation ? error_texts::kNavigationLocked : error_texts::kDmbLocked);
        return;
    }
    if (!controller.StartProgram(item.exepath, u""))
        controller.ReportError(item.error);
}

// The volume button: mutes, or brings back the level saved when muting.
// The state file keeps the saved level anyway, so it is not written here.
void ToggleMute(ProgramController& controller)
{
    DeviceSettings& settings = DeviceSettings::Instance();
    LPARAM dmb_volume = 0;
    if (settings.GetVolume() == 0) {
        int saved = settings.GetSavedVolume();
        settings.SetVolume(static_cast<unsigned>(saved));
        dmb_volume = saved;
    } else {
        settings.SetSavedVolume(static_cast<int>(settings.GetVolume()));
        settings.SetVolume(0);
    }
    if (HWND dmb = FindWindowW(nullptr, window_names::kDmbVolumeTitle))
        PostMessageW(dmb, WM_LAUNCHER_COMMAND, CMD_SET_VOLUME, dmb_volume);
    controller.NotifyVolume();
}

void ShowCallProgram(ProgramController& controller)
{
    if (HWND call_program = FindWindowW(nullptr, window_names::kCallProgramTitle)) {
        SetForegroundWindow(call_program);
        ShowWindow(call_program, SW_SHOW);
        return;
    }
    if (controller.StartProgram(DeviceSettings::Instance().CallProgramPath().c_str(), u""))
        return;
    ShowWindow(controller.MainWindow(), SW_SHOW);
    SetForegroundWindow(controller.MainWindow());
    controller.ReportError(error_texts::kCallProgramFailed);
}

// Ends the sibling programs, gives the screen back to the system's shell
// and ends the launcher. When the shell cannot be started the launcher
// stays, so that the terminal is never left without a screen.
void LeaveToDesktop(ProgramController& controller)
{
    struct Sibling {
        const WCHAR* name;
        UINT message;
    };
    const Sibling siblings[] = {
        { window_names::kCheckerName, WM_DESTROY },
        { window_names::kModemName, WM_PROGRAM_QUIT },
        { window_names::kMeterName, WM_PROGRAM_QUIT },
        { window_names::kCallProgramTitle, WM_DESTROY },
        { window_names::kSmsHistoryName, WM_DESTROY },
    };
    for (const Sibling& sibling : siblings)
        controller.PostToWindow(sibling.name, sibling.message, 0, 0);

    if (HWND task_bar = FindWindowW(window_names::kTaskBarClass, nullptr))
        ShowWindow(task_bar, SW_SHOW);

    if (!controller.IsProcessRunning(kDesktopShell) && !controller.StartProgram(kDesktopShell, u"")) {
        DWORD error = GetLastError();
        ce::WString text = ce::FormatW(kShellFailedFormat, error);
        MessageBoxW(controller.MainWindow(), text.c_str(), kLauncherCaption, MB_OK);
        return;
    }
    PostMessageW(controller.MainWindow(), WM_DESTROY, 0, 0);
}

// Posted: the popup closes after its button has finished with the tap.
void ClosePopup(ProgramController& controller)
{
    PostMessageW(controller.MainWindow(), WM_SCREEN_STATE, SCREEN_CLOSE, SCREEN_ID_POPUP);
}

struct FixedCommand {
    unsigned code;
    void (*run)(ProgramController&);
};

constexpr FixedCommand kFixedCommands[] = {
    { ITEM_CMD_MUTE_TOGGLE, ToggleMute },
    { ITEM_CMD_CALL_PROGRAM, ShowCallProgram },
    { ITEM_CMD_LEAVE_TO_DESKTOP, LeaveToDesktop },
    { ITEM_CMD_POPUP_OK, ClosePopup },
    { ITEM_CMD_POPUP_NO, ClosePopup },
};

}

void ProgramController::RunItem(unsigned code)
{
    if (!m_main_window)
        return;
    if (code <= kLastItemCode) {
        DeviceSettings& settings = DeviceSettings::Instance();
        const LauncherItem* items = settings.Items();
        if (items && static_cast<int>(code) < settings.ItemCount())
            RunLauncherItem(*this, items[code]);
        return;
    }
    for (const FixedCommand& command : kFixedCommands) {
        if (command.code == code) {
            command.run(*this);
            return;
        }
    }
}

}

// The commands that the other programs and the launcher itself send the main
// window: starting the navigation program, the DMB player and the rear
// camera, bringing the launcher or the call program forward, and setting,
// stepping and telling the volume.

#include "programs/CommandDispatcher.h"

#include "base/MessageCatalogue.h"
#include "platform/core/WideFormat.h"
#include "platform/window/WindowApi.h"
#include "programs/ProgramController.h"
#include "programs/ProgramTexts.h"
#include "settings/DeviceSettings.h"
#include "ui/ScreenManager.h"

#include <cstdint>

namespace launcher::programs {

using settings::DeviceSettings;
using settings::LauncherItem;

namespace {

using Notice = ProgramController::NavigationNotice;

// The DMB player's modes, given on its command line; an item that is not
// enabled only ever runs for TPEG.
constexpr const WCHAR* kDmbNormal = u"NORMAL";
constexpr const WCHAR* kDmbIcon = u"ICON";
constexpr const WCHAR* kDmbTpeg = u"TPEG";
constexpr const WCHAR* kDmbTpegOnly = u"TPEG Only";

constexpr const WCHAR* kRearCameraProgram = u"\\Residentflash\\programs\\RearCAM.exe";
// The rear camera is told the call program's window, to hand back to it.
constexpr const WCHAR* kRearCameraArguments = u"-h %d";

// The navigation program's process, whose data the SD card holds.
constexpr const WCHAR* kNavigationProcess = u"vxroad.exe";

// What 49162 carries when the card cannot be read.
constexpr WPARAM kSdCardErrorCode = 1;
constexpr LPARAM kSdCardErrorValue = 1;

// The home screen's volume button and the number on it.
constexpr RECT kVolumeArea { 661, 414, 776, 463 };

constexpr int kRefused = 0;
constexpr int kDone = 1;

// Values are 32-bit on the device and the other programs send no more.
DWORD Value32(LPARAM lParam)
{
    return static_cast<DWORD>(lParam);
}

int Send(ProgramController& controller, UINT message, WPARAM wParam, LPARAM lParam)
{
    SendMessageW(controller.MainWindow(), message, wParam, lParam);
    return kDone;
}

void BringMainWindowForward(ProgramController& controller)
{
    ShowWindow(controller.MainWindow(), SW_SHOW);
    SetForegroundWindow(controller.MainWindow());
}

// After a volume step: the three programs hear of it, the volume button
// shows it and the state file keeps it.
void AfterVolumeStep(ProgramController& controller)
{
    controller.NotifyVolume(Notice::Posted);
    ui::ScreenManager::Instance()->HandleMessage(
        WM_SCREEN_REQUEST, SCREEN_REPAINT, reinterpret_cast<LPARAM>(&kVolumeArea));
    DeviceSettings::Instance().SaveState();
}

int ShowCallProgram(ProgramController& controller, LPARAM)
{
    if (HWND navigation = FindWindowW(window_names::kNavigationClass, window_names::kNavigationTitle))
        PostMessageW(navigation, WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, DeviceSettings::Instance().GetVolume());
    Send(controller, WM_SCREEN_STATE, SCREEN_STATE_CALL, 0);
    controller.RunItem(ITEM_CMD_CALL_PROGRAM);
    return kDone;
}

int ShowLauncher(ProgramController& controller, LPARAM)
{
    Send(controller, WM_SCREEN_STATE, SCREEN_STATE_LAUNCHER, 0);
    BringMainWindowForward(controller);
    return kDone;
}

int LauncherToFront(ProgramController& controller, LPARAM)
{
    BringMainWindowForward(controller);
    if (HWND navigation = FindWindowW(nullptr, window_names::kNavigationFrontTitle))
        PostMessageW(navigation, WM_LAUNCHER_NOTIFY, NOTIFY_LAUNCHER_FRONT, 0);
    return kDone;
}

int SendVolume(ProgramController& controller, LPARAM lParam)
{
    if (lParam == 0)
        controller.NotifyVolume(Notice::SentAndWaited);
    return kDone;
}

// The "dmb" item's program, started in a mode unless it runs already or
// the usage lock keeps it back. Only a start asked for by the user reports
// the lock; the automatic TPEG start every minute stays silent.
int StartDmb(ProgramController& controller, bool tpeg, LPARAM lParam)
{
    if (FindWindowW(nullptr, window_names::kDmbTitle))
        return kDone;
    if (UsageLocked()) {
        if (!tpeg)
            controller.ReportError(error_texts::kDmbLocked);
        return kDone;
    }
    DeviceSettings& settings = DeviceSettings::Instance();
    if (!settings.Items()) {
        controller.ReportError(error_texts::kDmbFailed);
        return kDone;
    }
    int index = controller.FindItem(kDmbItemTitle);
    if (index < 0)
        return kDone;
    const LauncherItem& item = settings.Items()[index];
    const WCHAR* mode = kDmbTpegOnly;
    if (item.enable != 0)
        mode = tpeg ? kDmbTpeg : (lParam != 0 ? kDmbIcon : kDmbNormal);
    if (!controller.StartProgram(item.exepath, mode))
        controller.ReportError(error_texts::kDmbFailed);
    return kDone;
}

int StartDmbPlayer(ProgramController& controller, LPARAM lParam)
{
    return StartDmb(controller, false, lParam);
}

int StartTpeg(ProgramController& controller, LPARAM lParam)
{
    return StartDmb(controller, true, lParam);
}

int SetVolume(ProgramController& controller, LPARAM lParam, Notice navigation)
{
    const DWORD level = Value32(lParam);
    if (level > DeviceSettings::kMaxVolume)
        return kRefused;
    DeviceSettings& settings = DeviceSettings::Instance();
    const int saved = settings.GetSavedVolume();
    // Muting keeps the level to come back to, except the lowest one: a
    // mute from level 1 comes back silent.
    if (level != 0)
        settings.SetSavedVolume(static_cast<int>(level));
    else
        settings.SetSavedVolume(saved == 1 ? 0 : saved);
    settings.SetVolume(level);
    controller.NotifyVolume(navigation);
    Send(controller, WM_VOLUMEBAR_EXTEND, 0, 0);
    settings.SaveState();
    return kDone;
}

int SetVolumeQuietly(ProgramController& controller, LPARAM lParam)
{
    return SetVolume(controller, lParam, Notice::Skipped);
}

int SetVolumeEverywhere(ProgramController& controller, LPARAM lParam)
{
    return SetVolume(controller, lParam, Notice::SentAndWaited);
}

int VolumeUp(ProgramController& controller, LPARAM)
{
    DeviceSettings& settings = DeviceSettings::Instance();
    const int saved = settings.GetSavedVolume();
    const int volume = static_cast<int>(settings.GetVolume());
    const int top = static_cast<int>(DeviceSettings::kMaxVolume);
    int level = 0;
    if (volume != 0)
        level = volume < top ? volume + 1 : top;
    else if (saved == 1)
        level = 1;
    else
        level = saved < top ? saved + 1 : top;
    settings.SetSavedVolume(level);
    settings.SetVolume(static_cast<unsigned>(level));
    AfterVolumeStep(controller);
    return kDone;
}

int VolumeDown(ProgramController& controller, LPARAM)
{
    DeviceSettings& settings = DeviceSettings::Instance();
    const int saved = settings.GetSavedVolume();
    int volume = static_cast<int>(settings.GetVolume());
    if (volume == 0)
        volume = saved;
    if (volume == 0)
        return kRefused;
    const int level = volume - 1;
    // Down to silence, the next step up starts again at 1.
    settings.SetSavedVolume(level == 0 ? 1 : level);
    settings.SetVolume(static_cast<unsigned>(level));
    AfterVolumeStep(controller);
    return kDone;
}

int BroadcastVolume(ProgramController& controller, LPARAM)
{
    controller.NotifyVolume(Notice::Posted);
    return kDone;
}

int StartRearCamera(ProgramController& controller, LPARAM)
{
    HWND call_program = FindWindowW(nullptr, window_names::kCallProgramTitle);
    // The handle as the device's 32-bit signed number.
    const auto handle = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(call_program));
    const ce::WString arguments = ce::FormatW(kRearCameraArguments, handle);
    controller.StartProgram(kRearCameraProgram, arguments.c_str());
    return kDone;
}

int SaveState(ProgramController&, LPARAM)
{
    DeviceSettings::Instance().SaveState();
    return kDone;
}

// Started by the main window 3 s after it is made; repeated or automatic,
// so a running program or the usage lock keeps it silent.
int StartNavigation(ProgramController& controller, LPARAM)
{
    if (FindWindowW(nullptr, window_names::kNavigationTitle) || UsageLocked())
        return kDone;
    if (!controller.StartProgram(DeviceSettings::Instance().NavigationProgramPath().c_str(), u""))
        controller.ReportError(error_texts::kNavigationFailed);
    return kDone;
}

int LeaveToDesktop(ProgramController& controller, LPARAM)
{
    controller.RunItem(ITEM_CMD_LEAVE_TO_DESKTOP);
    return kDone;
}

constexpr CommandCode kCommandCodes[] = {
    { CMD_SHOW_CALL_PROGRAM, ShowCallProgram },
    { CMD_SHOW_LAUNCHER, ShowLauncher },
    { CMD_LAUNCHER_TO_FRONT, LauncherToFront },
    { CMD_SEND_VOLUME, SendVolume },
    { CMD_START_DMB, StartDmbPlayer },
    { CMD_START_TPEG, StartTpeg },
    { CMD_SET_VOLUME, SetVolumeQuietly },
    { CMD_VOLUME_UP, VolumeUp },
    { CMD_VOLUME_DOWN, VolumeDown },
    { CMD_BROADCAST_VOLUME, BroadcastVolume },
    { CMD_START_REARCAM, StartRearCamera },
    { CMD_SET_VOLUME_ALL, SetVolumeEverywhere },
    { CMD_SAVE_STATE, SaveState },
    { CMD_START_NAVIGATION, StartNavigation },
    { CMD_LEAVE_TO_DESKTOP, LeaveToDesktop },
};

int RunCommandCode(ProgramController& controller, WPARAM wParam, LPARAM lParam)
{
    for (const CommandCode& command : kCommandCodes) {
        if (command.code == wParam)
            return command.run(controller, lParam);
    }
    return kDone;
}

// The SD card went away: the screens hear it, and a running navigation
// program, whose data it holds, makes it worth telling the user.
int StorageEvent(ProgramController& controller, WPARAM wParam, LPARAM lParam)
{
    if (wParam != DBT_DEVICEREMOVECOMPLETE || lParam != kStorageCardEvent)
        return kDone;
    Send(controller, WM_SCREEN_STATE, SCREEN_STATE_LAUNCHER, 0);
    if (controller.IsProcessRunning(kNavigationProcess))
        controller.ReportError(error_texts::kSdCardUnreadable);
    return kDone;
}

int SdCardError(ProgramController& controller, WPARAM wParam, LPARAM lParam)
{
    if (wParam == kSdCardErrorCode && lParam == kSdCardErrorValue)
        controller.ReportError(error_texts::kSdCardUnreadable);
    return kDone;
}

constexpr CommandMessage kCommandMessages[] = {
    { WM_LAUNCHER_COMMAND, RunCommandCode },
    { WM_LAUNCHER_REQUEST, RunCommandCode },
    { WM_LAUNCHER_ACTION, RunCommandCode },
    { WM_STORAGE_EVENT, StorageEvent },
    { WM_SDCARD_ERROR, SdCardError },
};

}

std::span<const CommandMessage> CommandMessages()
{
    return kCommandMessages;
}

std::span<const CommandCode> CommandCodes()
{
    return kCommandCodes;
}

int ProgramController::HandleCommand(UINT message, WPARAM wParam, LPARAM lParam)
{
    for (const CommandMessage& entry : kCommandMessages) {
        if (entry.message == message)
            return entry.run(*this, wParam, lParam);
    }
    return kDone;
}

}

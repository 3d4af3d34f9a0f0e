#include "LauncherControl.h"

#include "Failures.h"
#include "Programs.h"
#include "TerminalDisplay.h"
#include "TerminalScreen.h"

#include "launcher/base/MessageCatalogue.h"
#include "settings/DeviceSettings.h"
#include "shell/ServiceTapSequence.h"

#include "platform/core/WideString.h"
#include "platform/files/FileApi.h"
#include "platform/window/WindowApi.h"
#include "platform/x11/X11Display.h"

#include <thread>

namespace terminal {

namespace {

void PostToLauncher(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = LauncherControl::Window();
    if (!PostMessageW(hwnd, message, wParam, lParam))
        throw Failure("cannot post to the launcher (error " + std::to_string(GetLastError()) + ")");
}

// The process of the launcher that runs now: the one the terminal
// started, or else the one behind the main window; 0 when none runs.
DWORD RunningLauncher()
{
    if (DWORD id = Programs::Find(LauncherControl::kProgramName))
        return id;
    try {
        if (auto info = ce::X11Display::Describe(LauncherControl::Window()))
            return info->pid;
    } catch (const NotFound&) {
    }
    return 0;
}

// Whether the main window of process `id` answers a send.
bool Answers(DWORD id, DWORD timeout_ms)
{
    HWND hwnd = FindWindowW(u"LAUNCHER", nullptr);
    if (!hwnd)
        return false;
    auto info = ce::X11Display::Describe(hwnd);
    if (!info || info->pid != id)
        return false;
    // The window shows while the launcher makes it; a send is answered
    // once it is done and waits for messages.
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, timeout_ms, &result) != 0;
}

}

HWND LauncherControl::Window()
{
    return TerminalDisplay::Find(std::string(kWindowClass), std::nullopt);
}

void LauncherControl::Backup()
{
    PostToLauncher(launcher::WM_LAUNCHER_BACKUP, 0, 0);
}

void LauncherControl::SaveForPowerMode()
{
    TerminalDisplay::Require();
    UINT message = RegisterWindowMessageW(launcher::kRegisteredPowerModeChange);
    if (!PostMessageW(HWND_BROADCAST, message, 0, launcher::kPowerModeSaveState))
        throw Failure("cannot post the power mode (error " + std::to_string(GetLastError()) + ")");
}

void LauncherControl::LeaveToDesktop()
{
    PostToLauncher(launcher::WM_LAUNCHER_ACTION, launcher::CMD_LEAVE_TO_DESKTOP, 0);
}

void LauncherControl::EnterServiceTaps()
{
    EnterServiceTaps(launcher::settings::DeviceSettings::kDefaultServiceTaps);
}

void LauncherControl::EnterServiceTaps(const TapOrder& order)
{
    Window();
    for (int zone : order) {
        const RECT& area = launcher::shell::ServiceTapSequence::kZones.at(static_cast<std::size_t>(zone));
        TerminalScreen::Tap(POINT { (area.left + area.right) / 2, (area.top + area.bottom) / 2 });
    }
}

DWORD LauncherControl::Restart(std::chrono::milliseconds patience)
{
    TerminalDisplay::Require();
    // A launcher that was not started as the terminal starts it is left
    // alone when there is nothing to start in its place.
    if (GetFileAttributesW(ce::WString(kProgram).c_str()) == INVALID_FILE_ATTRIBUTES)
        throw NotFound("the terminal has no launcher program at " + ce::Utf8FromWide(kProgram));
    if (DWORD old = RunningLauncher(); old && !Programs::End(old, patience))
        throw Failure("the launcher (process " + std::to_string(old) + ") did not end within "
            + std::to_string(patience.count()) + " ms");
    DWORD id = Programs::Start(ce::Utf8FromWide(kProgram));
    auto until = std::chrono::steady_clock::now() + patience;
    while (!Answers(id, 200)) {
        if (std::chrono::steady_clock::now() >= until)
            throw Failure("the new launcher (process " + std::to_string(id) + ") did not answer within "
                + std::to_string(patience.count()) + " ms");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return id;
}

}

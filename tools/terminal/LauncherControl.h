#pragma once

#include "platform/devices/MainModule.h"
#include "platform/window/WindowTypes.h"

#include <array>
#include <chrono>

namespace terminal {

// What the terminal's system and its service people do to the launcher
// from outside: the messages the other programs send its main window, the
// hidden way out entered on the screen, and a restart of its program.
class LauncherControl {
public:
    // The launcher's program as the terminal starts it.
    static constexpr ce::WStringView kProgram = ce::MainModule::kDefaultFileName;
    static constexpr const char* kProgramName = "Launcher.exe";
    static constexpr const char* kWindowClass = "LAUNCHER";

    // Its main window; NotFound when the launcher does not run.
    static HWND Window();

    // The backup message: the navigation data of the memory disk back to
    // flash.
    static void Backup();
    // The power manager's "WM_POWER_MODE_CHANGE" to every window, with the
    // mode in which the launcher saves its state.
    static void SaveForPowerMode();
    // The command that leaves to the desktop, as another program sends it.
    static void LeaveToDesktop();

    // The service sequence: a tap on each zone along the screen's left
    // border in the order given (the terminal's own unless told), which
    // asks whether to leave to the desktop.
    using TapOrder = std::array<int, 5>;
    static void EnterServiceTaps();
    static void EnterServiceTaps(const TapOrder& order);

    // Ends the launcher as the system does and starts its program again,
    // as the terminal does at power-up (it takes new map data from the SD
    // card then); returns once the new one answers, with its process id.
    // Failure when the old one does not end, or the new one does not start
    // or answer, within `patience` each.
    static DWORD Restart(std::chrono::milliseconds patience);
};

}

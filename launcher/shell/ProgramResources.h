#pragma once

#include "platform/window/WindowTypes.h"

namespace launcher::shell {

// The launcher's resources. The device keeps them in the executable; here
// the program registers them when it starts, before WinMain.
constexpr UINT kTitleString = 1;       // "Launcher", the main window's title
constexpr UINT kClassNameString = 2;   // "LAUNCHER", the main window's class
constexpr WORD kApplicationIcon = 101; // the main window's and the volume bar's class icon
constexpr WORD kAcceleratorTable = 2;

// The accelerator table's commands (Ctrl+A, Ctrl+Q). The main window leaves
// WM_COMMAND to the default handling, so they change nothing.
constexpr WORD kCommandCtrlA = 40002;
constexpr WORD kCommandCtrlQ = 1;

void RegisterProgramResources();

}

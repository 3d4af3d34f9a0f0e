#pragma once

#include "shell/Application.h"

namespace launcher::shell {

// The program: start-up, then the message loop until the main window ends
// it. The exit code is the quit message's: 0 after a normal end or when
// another launcher runs, 18 when the configuration cannot be loaded.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand);

// Start-up up to the shown main window: one launcher only, the window class,
// the memory division, the navigation data in the memory disk, the
// navigation program's user folder, the main window. False when another
// launcher runs or the system refuses the class or the window.
bool InitInstance(Application& application, HINSTANCE instance, int showCommand);

// The message loop: every message of the thread, the accelerators applied
// first. Returns the quit message's code.
int RunMessageLoop(HACCEL accelerators);

// Gives the object store 10 MB more when it has less than 15000 KB.
void AdjustMemoryDivision();

}

#pragma once

#include "platform/process/ShellExecute.h"

namespace launcher::programs {

// The system's shell-execute record for starting a program of the
// terminal: the default action, no working folder, shown normally, the
// process handle returned (the caller closes it) and no error dialog of the
// system's own, since the launcher reports failures itself.
SHELLEXECUTEINFOW MakeStartRecord(HWND owner, LPCWSTR path, LPCWSTR arguments);

}

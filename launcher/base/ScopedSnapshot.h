#pragma once

#include "base/ScopedHandle.h"
#include "platform/process/Toolhelp.h"

namespace launcher {

// A process list.
using SnapshotHandle = ScopedHandle<HANDLE, CloseToolhelp32Snapshot>;

}

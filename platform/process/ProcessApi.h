#pragma once

// The Win32-shaped API of processes: starting programs, the process
// snapshot, mutexes and the memory division.

#include "platform/process/MemoryDivision.h"
#include "platform/process/Mutex.h"
#include "platform/process/ProcessObject.h"
#include "platform/process/ShellExecute.h"
#include "platform/process/Toolhelp.h"

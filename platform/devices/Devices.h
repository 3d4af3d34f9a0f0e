#pragma once

// The Win32-shaped API of the terminal's hardware: registry, audio volume,
// the stream drivers' control codes, sound and the module path.

#include "platform/devices/MainModule.h"
#include "platform/devices/Registry.h"
#include "platform/devices/Sound.h"
#include "platform/devices/TerminalDevices.h"
#include "platform/devices/TerminalIoctl.h"
#include "platform/devices/WaveOut.h"

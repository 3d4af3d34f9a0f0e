#pragma once

// The Win32-shaped API of the host layer, as the launcher sees it.

#include "platform/core/Clock.h"
#include "platform/core/CodePage.h"
#include "platform/core/DebugLog.h"
#include "platform/core/FileTime.h"
#include "platform/core/HandleTable.h"
#include "platform/core/LastError.h"
#include "platform/core/WideFormat.h"
#include "platform/core/WideString.h"
#include "platform/core/Win32Types.h"
#include "platform/devices/Devices.h"
#include "platform/files/CeStdio.h"
#include "platform/files/FileApi.h"
#include "platform/gdi/GdiApi.h"
#include "platform/module/ModuleApi.h"
#include "platform/picture/Image.h"
#include "platform/process/ProcessApi.h"
#include "platform/threads/ThreadApi.h"
#include "platform/window/MessageSource.h"
#include "platform/window/WindowApi.h"

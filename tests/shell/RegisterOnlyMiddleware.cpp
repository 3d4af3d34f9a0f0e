// A "MiddleWare.dll" that exports RegisterClient only: the launcher
// registers with it and, having no DeregisterClient, never deregisters.
// Its calls go to the device trace as the sample middleware's do.

#include "platform/devices/DeviceTrace.h"
#include "platform/window/WindowApi.h"

#include <cstdint>

extern "C" LONG RegisterClient(HWND window)
{
    ce::DeviceTrace::Entry entry("middleware", "register_client");
    entry.Number("hwnd", static_cast<long long>(reinterpret_cast<std::uintptr_t>(window)));
    entry.Number("client", 41).Write();
    return 41;
}

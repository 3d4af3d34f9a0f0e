// "MiddleWare.dll", the terminal's modem middleware as the sample terminal
// has it: a program registers a window as a client and deregisters it when
// it ends. The modem's status reports reach the registered windows from
// outside the program: termctl modem sends them to every client in the
// list. Every call is recorded in the device trace.

#include "ClientList.h"

#include "platform/core/LastError.h"
#include "platform/devices/DeviceTrace.h"
#include "platform/window/WindowApi.h"

#include <cstdint>

namespace {

constexpr const char* kTraceName = "middleware";

long long WindowNumber(HWND window)
{
    return static_cast<long long>(reinterpret_cast<std::uintptr_t>(window));
}

}

// Called as (window) -> client handle; -1 when the window is none.
extern "C" LONG RegisterClient(HWND window)
{
    ce::DeviceTrace::Entry entry(kTraceName, "register_client");
    entry.Number("hwnd", WindowNumber(window));
    LONG client = IsWindow(window) ? middleware::ClientList::Add(window) : -1;
    entry.Number("client", client).Write();
    return client;
}

// Called as (client handle, -1); TRUE when the client was registered. The
// second word is recorded and otherwise not looked at.
extern "C" LONG DeregisterClient(LONG client, LONG reserved)
{
    ce::DeviceTrace::Entry entry(kTraceName, "deregister_client");
    entry.Number("client", client).Number("reserved", reserved);
    bool removed = middleware::ClientList::Remove(client);
    entry.Result(removed, ERROR_INVALID_HANDLE).Write();
    return removed ? TRUE : FALSE;
}

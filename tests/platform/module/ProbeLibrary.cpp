// A library for the loader's tests: it uses the host layer it is given and
// says what it sees, and its DllMain records attaching and detaching in the
// device trace (and refuses to attach while ROOT/.device/probe.refuse
// exists).

#include "platform/core/DeviceRoot.h"
#include "platform/devices/DeviceTrace.h"
#include "platform/files/FileApi.h"
#include "platform/module/ModuleApi.h"
#include "platform/window/WindowApi.h"

#include <sys/stat.h>

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    struct stat info {};
    bool refuse = reason == DLL_PROCESS_ATTACH && ::stat(ce::DeviceRoot::StatePath("probe.refuse").c_str(), &info) == 0;
    ce::DeviceTrace::Entry("probe", reason == DLL_PROCESS_ATTACH ? "attach" : "detach").Write();
    return refuse ? FALSE : TRUE;
}

extern "C" HWND ProbeFindWindow(LPCWSTR title)
{
    return FindWindowW(nullptr, title);
}

extern "C" HANDLE ProbeOpenFile(LPCWSTR path)
{
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

extern "C" void ProbeTrace(const char* request)
{
    ce::DeviceTrace::Entry("probe", request).Write();
}

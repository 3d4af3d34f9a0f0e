// Another program of the terminal for the mutex tests: it creates the named
// mutex given as its command line, owning it when it is new, writes the
// error that the creation left into ROOT/holder.ready, and keeps the mutex
// until ROOT/holder.stop appears (or it is killed).

#include "platform/core/DeviceRoot.h"
#include "platform/core/HandleTable.h"
#include "platform/core/LastError.h"
#include "platform/core/WideString.h"
#include "platform/process/Mutex.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::string root = ce::DeviceRoot::HostPath();
    if (argc != 2 || root.empty())
        return 2;
    ce::WString name = ce::WideFromUtf8(argv[1]);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
    DWORD error = GetLastError();
    if (!mutex)
        return 3;

    std::string ready = root + "/holder.ready";
    if (FILE* file = std::fopen((ready + ".new").c_str(), "w")) {
        std::fprintf(file, "%u\n", static_cast<unsigned>(error));
        std::fclose(file);
        std::rename((ready + ".new").c_str(), ready.c_str());
    }
    while (::access((root + "/holder.stop").c_str(), F_OK) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (error != ERROR_ALREADY_EXISTS)
        ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}

/*
 * Keeps the path the program reports as its own and answers GetModuleFileNameW from it. FileName
 * looks at the name set by SetFileName first, then a non-empty CE_MODULE_PATH, then the default,
 * under a mutex shared with SetFileName.
 */
#include "platform/devices/MainModule.h"

#include "platform/core/LastError.h"

#include <cstdlib>
#include <mutex>

namespace ce {

namespace {

constexpr std::uintptr_t kImageBase = 0x00010000;

struct ModuleState {
    std::mutex mutex;
    WString file_name;
};

ModuleState& State()
{
    static ModuleState state;
    return state;
}

}

HMODULE MainModule::Handle()
{
    return reinterpret_cast<HMODULE>(kImageBase);
}

WString MainModule::FileName()
{
    ModuleState& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.file_name.empty())
        return state.file_name;
    if (const char* configured = std::getenv("CE_MODULE_PATH"); configured && *configured)
        return WideFromUtf8(configured);
    return WString(kDefaultFileName);
}

void MainModule::SetFileName(WStringView file_name)
{
    ModuleState& state = State();
    std::lock_guard lock(state.mutex);
    state.file_name = WString(file_name);
}

}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    if (module && module != ce::MainModule::Handle()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    ce::WString name = ce::MainModule::FileName();
    // The terminator needs a place too, hence >= and not >. With a name of 10 characters, a size
    // of 10 gives 9 of them and returns 10 with an error; a size of 11 gives the whole name and
    // also returns 10, so the last error tells the two apart.
    if (name.size() >= size) {
        name.copy(fileName, size - 1);
        fileName[size - 1] = u'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    name.copy(fileName, name.size());
    fileName[name.size()] = u'\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
}

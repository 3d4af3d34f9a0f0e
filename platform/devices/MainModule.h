#pragma once

#include "platform/core/WideString.h"
#include "platform/core/Win32Types.h"

// The full CE path of a module: the launcher's own executable for the null
// handle or the main module's handle. Win32 semantics: the length copied
// without the terminator; a buffer too small receives as much as fits,
// terminated, with ERROR_INSUFFICIENT_BUFFER and the buffer size returned.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

namespace ce {

// The launcher's executable as the device sees it. It sits in flash unless
// configured otherwise (SetFileName, or the environment variable
// CE_MODULE_PATH), and config.ini and launcher.dat sit beside it.
class MainModule {
public:
    // The instance handle of the program (the base address CE loads
    // executables at); what WinMain receives.
    static HMODULE Handle();

    static WString FileName();
    // An empty name returns to the configured default.
    static void SetFileName(WStringView file_name);

    static constexpr WStringView kDefaultFileName = u"\\ResidentFlash\\Quilmet\\Launcher\\Launcher.exe";
};

}

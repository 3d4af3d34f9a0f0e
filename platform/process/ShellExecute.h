#pragma once

// Starting the terminal's programs: ShellExecuteExW with the record the
// launcher fills.

#include "platform/devices/Registry.h"
#include "platform/process/ProcessObject.h"
#include "platform/window/WindowTypes.h"

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

struct SHELLEXECUTEINFOW {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;
};
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;

// Results in hInstApp: above 32 on success, else one of these.
constexpr UINT_PTR SE_ERR_FNF = 2;
constexpr UINT_PTR SE_ERR_PNF = 3;
constexpr UINT_PTR SE_ERR_ACCESSDENIED = 5;
constexpr UINT_PTR SE_ERR_OOM = 8;
constexpr UINT_PTR SE_ERR_NOASSOC = 31;

// Starts the host program stored at lpFile, a CE path (a bare name is
// looked up in "\Windows"): an executable, or a script with "#!", whatever
// its host mode bits say. lpParameters reaches it as one argument, never
// through a shell. The program is given this device root (CE_ROOT), the
// display, and its own CE path (CE_MODULE_PATH), and is listed in the
// process snapshot under its file name while it runs. lpVerb may be null or
// "open"; lpDirectory and nShow are not used. cbSize is the record's size
// here or the device's (60 bytes): programs written for the device fill in
// either. With SEE_MASK_NOCLOSEPROCESS, hProcess receives a handle that is
// signalled when the program ends. Every started program is reaped.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);

namespace ce {

// cbSize of the record on the 32-bit device.
constexpr DWORD kDeviceShellExecuteInfoSize = 60;

}

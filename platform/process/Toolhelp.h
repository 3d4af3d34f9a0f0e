#pragma once

// The toolhelp process snapshot: the terminal's programs that run, by their
// CE executable name.

#include "platform/core/Win32Types.h"

constexpr DWORD TH32CS_SNAPHEAPLIST = 0x00000001;
constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;
constexpr DWORD TH32CS_SNAPTHREAD = 0x00000004;
constexpr DWORD TH32CS_SNAPMODULE = 0x00000008;
constexpr DWORD TH32CS_SNAPNOHEAPS = 0x40000000;

// The device's process entry: 564 bytes.
struct PROCESSENTRY32W {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    DWORD th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    WCHAR szExeFile[MAX_PATH];
    DWORD th32MemoryBase;
    DWORD th32AccessKey;
};
using LPPROCESSENTRY32W = PROCESSENTRY32W*;
static_assert(sizeof(PROCESSENTRY32W) == 564);

// A snapshot of the processes of this device root as they are now; the
// process id argument is not used. INVALID_HANDLE_VALUE when it cannot be
// taken. A snapshot asked without TH32CS_SNAPPROCESS lists no processes.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// The first and next entries: FALSE with ERROR_NO_MORE_FILES after the
// last, ERROR_BAD_LENGTH when dwSize is smaller than the entry.
BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry);
BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry);
// CloseHandle closes a snapshot as well.
BOOL CloseToolhelp32Snapshot(HANDLE snapshot);

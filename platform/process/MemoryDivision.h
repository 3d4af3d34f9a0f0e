#pragma once

// The division of the device's memory between the object store and
// programs, in pages.

#include "platform/core/Win32Types.h"

// Results of SetSystemMemoryDivision.
constexpr DWORD SYSMEM_CHANGED = 0;
constexpr DWORD SYSMEM_MUSTREBOOT = 1;
constexpr DWORD SYSMEM_REBOOTPENDING = 2;
constexpr DWORD SYSMEM_FAILED = 3;

BOOL GetSystemMemoryDivision(LPDWORD storePages, LPDWORD ramPages, LPDWORD pageSize);
// Gives the store `storePages` pages and programs the rest. SYSMEM_FAILED,
// with ERROR_INVALID_PARAMETER, when that leaves either side without a page.
DWORD SetSystemMemoryDivision(DWORD storePages);

namespace ce {

// The simulated division, kept in ROOT/.device/memory as three lines
// ("store 2560", "ram 28160", "page 4096") that termctl reads and changes.
// A new terminal has 120 MB in 4 KB pages, 10 MB of them for the store.
class MemoryDivision {
public:
    struct Pages {
        DWORD store { 0 };
        DWORD ram { 0 };
        DWORD page_size { 0 };

        DWORD Total() const { return store + ram; }
    };

    static Pages Read();
    static bool Write(const Pages& pages);

    static constexpr Pages kFactory { 2560, 28160, 4096 };
};

}

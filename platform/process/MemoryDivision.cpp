/*
 * Keeps the split of memory pages in a small state file and offers it through two Win32-shaped
 * calls. Both start from Read, which lays the file's values over the factory ones, so a missing or
 * partial file still gives a full division. Setting only moves the boundary: total and page size
 * carry over from what was read.
 */
#include "platform/process/MemoryDivision.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/LastError.h"
#include "platform/devices/HostStateFile.h"

#include <cstdlib>
#include <sstream>

namespace ce {

namespace {

std::string HostPath()
{
    return DeviceRoot::StatePath("memory");
}

}

MemoryDivision::Pages MemoryDivision::Read()
{
    Pages pages = kFactory;
    std::string content;
    if (!HostStateFile::Read(HostPath(), content))
        return pages;
    std::istringstream lines(content);
    std::string name;
    std::string value;
    while (lines >> name >> value) {
        char* end = nullptr;
        // Base 0 takes "4096" and "0x1000" alike. Text without a number, trailing characters
        // ("12k") or a value above 32 bits skips the pair and keeps what the field had.
        unsigned long long number = std::strtoull(value.c_str(), &end, 0);
        if (end == value.c_str() || *end != '\0' || number > 0xFFFFFFFFull)
            continue;
        // Unknown names are ignored, and of a repeated name the last valid value counts.
        if (name == "store")
            pages.store = static_cast<DWORD>(number);
        else if (name == "ram")
            pages.ram = static_cast<DWORD>(number);
        else if (name == "page" && number != 0)
            pages.page_size = static_cast<DWORD>(number);
    }
    return pages;
}

bool MemoryDivision::Write(const Pages& pages)
{
    std::string content = "store " + std::to_string(pages.store) + "\nram " + std::to_string(pages.ram) + "\npage "
        + std::to_string(pages.page_size) + "\n";
    // The system's own setting, which a power loss resets: nothing waits
    // for the storage.
    return HostStateFile::Replace(HostPath(), content, HostStateFile::Durability::Transient);
}

}

BOOL GetSystemMemoryDivision(LPDWORD storePages, LPDWORD ramPages, LPDWORD pageSize)
{
    if (!storePages || !ramPages || !pageSize)
        return ce::FailWith(ERROR_INVALID_PARAMETER);
    ce::MemoryDivision::Pages pages = ce::MemoryDivision::Read();
    *storePages = pages.store;
    *ramPages = pages.ram;
    *pageSize = pages.page_size;
    return TRUE;
}

DWORD SetSystemMemoryDivision(DWORD storePages)
{
    ce::MemoryDivision::Pages pages = ce::MemoryDivision::Read();
    DWORD total = pages.Total();
    // The factory total is 2560 + 28160 = 30720 pages, so 1 to 30719 pass; asking for 4096 leaves
    // 26624 to programs.
    if (storePages == 0 || storePages >= total) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SYSMEM_FAILED;
    }
    pages.store = storePages;
    pages.ram = total - storePages;
    if (!ce::MemoryDivision::Write(pages)) {
        SetLastError(ERROR_WRITE_FAULT);
        return SYSMEM_FAILED;
    }
    return SYSMEM_CHANGED;
}

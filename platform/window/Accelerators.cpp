/*
 * Keeps accelerator tables and turns matching key messages into WM_COMMAND. Registered resources
 * are templates by id; loading one copies it into a live table with its own handle. Both maps sit
 * behind one mutex, which is released before a command is sent.
 */
#include "platform/window/Accelerators.h"

#include "platform/window/KeyState.h"
#include "platform/window/WindowApi.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace ce {

namespace {

struct Tables {
    std::mutex mutex;
    std::map<WORD, std::vector<ACCEL>> resources;
    std::map<std::uintptr_t, std::vector<ACCEL>> tables;
    // Handle values count up from here by 4 and are not reused after Destroy, so a stale handle
    // does not reach a newer table.
    std::uintptr_t next { 0x40000 };
};

Tables& Shared()
{
    static Tables& tables = *new Tables;
    return tables;
}

}

void Accelerators::RegisterResource(WORD id, std::vector<ACCEL> entries)
{
    std::lock_guard lock(Shared().mutex);
    // Registering an id again replaces its entries; tables already loaded keep their copies.
    Shared().resources[id] = std::move(entries);
}

HACCEL Accelerators::Create(std::vector<ACCEL> entries)
{
    std::lock_guard lock(Shared().mutex);
    std::uintptr_t value = Shared().next;
    Shared().next += 4;
    Shared().tables.emplace(value, std::move(entries));
    return reinterpret_cast<HACCEL>(value);
}

HACCEL Accelerators::Load(LPCWSTR name)
{
    // Only numeric ids are looked up; a name given as text finds nothing.
    if (!IS_INTRESOURCE(name))
        return nullptr;
    std::vector<ACCEL> entries;
    {
        // The lock must end with this block: Create takes the same mutex, which is not recursive.
        std::lock_guard lock(Shared().mutex);
        auto it = Shared().resources.find(static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name)));
        if (it == Shared().resources.end())
            return nullptr;
        entries = it->second;
    }
    return Create(std::move(entries));
}

bool Accelerators::Destroy(HACCEL table)
{
    std::lock_guard lock(Shared().mutex);
    return Shared().tables.erase(reinterpret_cast<std::uintptr_t>(table)) > 0;
}

int Accelerators::Match(HACCEL table, const MSG& msg, bool& valid)
{
    std::vector<ACCEL> entries;
    {
        std::lock_guard lock(Shared().mutex);
        auto it = Shared().tables.find(reinterpret_cast<std::uintptr_t>(table));
        // Tells an unknown handle from a key that matches nothing, as both return -1.
        valid = it != Shared().tables.end();
        if (!valid)
            return -1;
        entries = it->second;
    }
    bool key_down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    bool character = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
    if (!key_down && !character)
        return -1;
    bool shift = KeyState::Down(VK_SHIFT);
    bool control = KeyState::Down(VK_CONTROL);
    // A WM_SYS message counts as Alt held, whatever the key state says.
    bool alt = KeyState::Down(VK_MENU) || msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSCHAR;
    // The first matching entry wins, so the order of the table matters.
    for (const ACCEL& entry : entries) {
        if (entry.fVirt & FVIRTKEY) {
            if (!key_down || entry.key != msg.wParam)
                continue;
            // Modifiers must agree exactly: an entry with only FCONTROL does not match while Shift
            // is down too.
            if (((entry.fVirt & FSHIFT) != 0) != shift || ((entry.fVirt & FCONTROL) != 0) != control
                || ((entry.fVirt & FALT) != 0) != alt)
                continue;
            return entry.cmd;
        }
        // A character entry matches the character itself.
        if (character && entry.key == msg.wParam && ((entry.fVirt & FALT) != 0) == alt)
            return entry.cmd;
    }
    return -1;
}

}

HACCEL LoadAcceleratorsW(HINSTANCE, LPCWSTR tableName)
{
    HACCEL table = ce::Accelerators::Load(tableName);
    if (!table)
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return table;
}

HACCEL CreateAcceleratorTableW(LPACCEL entries, int count)
{
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return ce::Accelerators::Create(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    return ce::Accelerators::Destroy(table) ? TRUE : FALSE;
}

// A matching key sends WM_COMMAND with 1 in the high word of wParam to the
// window, and the loop then skips TranslateMessage and DispatchMessage.
int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg)
{
    if (!msg || !hwnd)
        return 0;
    bool valid = false;
    int command = ce::Accelerators::Match(table, *msg, valid);
    if (!valid) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return 0;
    }
    // Command 0 is a real match; only the -1 of no match stops here.
    if (command < 0)
        return 0;
    // Command 100 arrives as wParam 0x00010064.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 1), 0);
    return 1;
}

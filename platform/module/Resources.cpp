/*
 * Keeps the program's registered strings and icon ids in one table under a mutex and answers
 * LoadStringW and LoadIconW from it. Registration has to come before the load that asks for the
 * id. Strings are handed out as pointers to stored text, icons as numbers made from a base and the
 * id, with no picture behind them here.
 */
#include "platform/module/Resources.h"

#include "platform/devices/MainModule.h"
#include "platform/module/ModuleApi.h"

#include <algorithm>
#include <list>
#include <map>
#include <mutex>
#include <set>

namespace ce {

namespace {

// Icon handles are numbers that say which icon they are; they are shared,
// never destroyed, and no two icons have the same.
constexpr std::uintptr_t kProgramIconBase = 0x00610000;
// Ids have 16 bits, so program handles end at 0x0061FFFF, just below this base; system icon 32512
// (0x7F00) is 0x00627F00.
constexpr std::uintptr_t kSystemIconBase = 0x00620000;

struct Table {
    std::mutex mutex;
    // Texts are only ever added, so a pointer handed out stays valid.
    std::list<WString> texts;
    std::map<UINT, const WString*> strings;
    std::set<WORD> icons;
};

Table& Shared()
{
    // Never deleted, so text pointers handed out hold until the process ends.
    static Table& table = *new Table;
    return table;
}

bool IsSystemIcon(WORD id)
{
    return id >= 32512 && id <= 32516;
}

}

void Resources::RegisterString(UINT id, WStringView text)
{
    Table& table = Shared();
    std::lock_guard lock(table.mutex);
    // Registering an id again adds a second text and repoints the id; list nodes do not move, so
    // the old pointer still reads the old text.
    table.strings[id] = &table.texts.emplace_back(text);
}

void Resources::RegisterIcon(WORD id)
{
    Table& table = Shared();
    std::lock_guard lock(table.mutex);
    table.icons.insert(id);
}

bool Resources::BelongToProgram(HINSTANCE instance)
{
    return !instance || instance == MainModule::Handle();
}

const WString* Resources::String(UINT id)
{
    Table& table = Shared();
    std::lock_guard lock(table.mutex);
    auto it = table.strings.find(id);
    return it == table.strings.end() ? nullptr : it->second;
}

HICON Resources::ProgramIcon(LPCWSTR name)
{
    // Null needs its own test, since IS_INTRESOURCE would take it for id 0. Icons named by a
    // string are not found.
    if (!name || !IS_INTRESOURCE(name))
        return nullptr;
    auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    Table& table = Shared();
    std::lock_guard lock(table.mutex);
    if (!table.icons.contains(id))
        return nullptr;
    return reinterpret_cast<HICON>(kProgramIconBase + id);
}

HICON Resources::SystemIcon(LPCWSTR name)
{
    if (!name || !IS_INTRESOURCE(name))
        return nullptr;
    auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    if (!IsSystemIcon(id))
        return nullptr;
    return reinterpret_cast<HICON>(kSystemIconBase + id);
}

}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax)
{
    if (!buffer || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const ce::WString* text = ce::Resources::BelongToProgram(instance) ? ce::Resources::String(id) : nullptr;
    // An empty string resource is no resource: the device stores none.
    if (!text || text->empty()) {
        // With bufferMax 0 the buffer is meant for a pointer and is left untouched.
        if (bufferMax > 0)
            buffer[0] = u'\0';
        SetLastError(
            ce::Resources::BelongToProgram(instance) ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    if (bufferMax == 0) {
        *reinterpret_cast<const WCHAR**>(buffer) = text->c_str();
        return static_cast<int>(text->size());
    }
    // One place is kept for the terminator: ten characters with bufferMax 5 copy four and put the
    // zero at buffer[4]; bufferMax 1 gives an empty string and returns 0.
    int copied = static_cast<int>(std::min<std::size_t>(text->size(), static_cast<std::size_t>(bufferMax - 1)));
    text->copy(buffer, static_cast<std::size_t>(copied));
    buffer[copied] = u'\0';
    return copied;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR iconName)
{
    HICON icon = nullptr;
    DWORD error = ERROR_RESOURCE_NAME_NOT_FOUND;
    // Null is tested first because BelongToProgram accepts it as well; here it means the system's
    // icons, whereas in LoadStringW it means the program.
    if (!instance)
        icon = ce::Resources::SystemIcon(iconName);
    else if (ce::Resources::BelongToProgram(instance))
        icon = ce::Resources::ProgramIcon(iconName);
    else
        error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    if (!icon)
        SetLastError(error);
    return icon;
}

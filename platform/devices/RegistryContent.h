#pragma once

#include "platform/core/WideString.h"
#include "platform/core/Win32Types.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ce {

struct RegistryValue {
    WString name; // empty for the default value
    DWORD type { 0 };
    std::vector<BYTE> data;
};

struct RegistryKeyEntry {
    WString path; // full path from the root: "HKEY_CURRENT_USER\ControlPanel\Volume"
    std::vector<RegistryValue> values;
};

// The whole registry of the terminal in memory, and its text form:
//
//   [HKEY_CURRENT_USER\ControlPanel\Volume]
//   "Volume"=dword:c8c8c8c8
//   "Name"="text with \\ and \" escaped"
//   "Blob"=hex:01,02,03
//   @=hex(7):...
//
// Every key has a section of its own, so empty keys survive; a section
// implies the keys above it. Names compare without regard to case and keep
// the case they were created with. Lines that cannot be read are skipped,
// so a damaged or hand-edited file never stops the terminal.
//
// A key's full path, root name included, is at most kMaxPathLength
// characters, as on Windows. Every key is written with its whole path, so
// without the bound a file of one section nested thousands of keys deep
// would be written back thousands of times larger.
class RegistryContent {
public:
    static constexpr std::u16string_view kLocalMachine = u"HKEY_LOCAL_MACHINE";
    static constexpr std::u16string_view kCurrentUser = u"HKEY_CURRENT_USER";
    static constexpr std::size_t kMaxPathLength = 255;

    // What a terminal fresh from the factory holds.
    static RegistryContent Defaults();

    static RegistryContent Parse(std::string_view text);
    std::string Serialize() const;

    RegistryKeyEntry* FindKey(WStringView path);
    const RegistryKeyEntry* FindKey(WStringView path) const;

    // Creates the key and every missing key above it; `created` tells
    // whether the key itself is new. The path must start with a root name
    // and keep to kMaxPathLength.
    RegistryKeyEntry& CreateKey(WStringView path, bool& created);

    static const RegistryValue* FindValue(const RegistryKeyEntry& key, WStringView name);
    static void SetValue(RegistryKeyEntry& key, WStringView name, DWORD type, std::vector<BYTE> data);

    static bool IsRootName(WStringView name);

    const std::vector<RegistryKeyEntry>& keys() const { return m_keys; }

private:
    std::vector<RegistryKeyEntry> m_keys;
    // Where each key is in m_keys, by its path folded to one case: a
    // registry of many keys is read without comparing every section's path
    // with every key before it.
    std::unordered_map<WString, std::size_t> m_index;
};

}

#pragma once

#include "base/ScopedRegistryKey.h"

namespace launcher::settings {

// An open registry key, closed when it goes out of scope. Keys are opened
// for one operation and never kept.
class RegistryKey {
public:
    // Opens an existing key with full access; a missing key is not created.
    bool Open(HKEY root, LPCWSTR name);

    // Reads a 32-bit value into `value`, whatever type the registry reports
    // for it; `value` is left alone when the read fails.
    bool ReadDword(LPCWSTR name, DWORD& value) const;
    bool WriteDword(LPCWSTR name, DWORD value) const;

private:
    launcher::RegistryKeyHandle m_key;
};

}

/*
 * Reads and writes 32-bit registry values through a key held by the object. Open must succeed
 * first; until then both value calls return false without touching the registry.
 */
#include "settings/RegistryKey.h"

#include <cstring>

namespace launcher::settings {

bool RegistryKey::Open(HKEY root, LPCWSTR name)
{
    return RegOpenKeyExW(root, name, 0, KEY_ALL_ACCESS, m_key.Receive()) == ERROR_SUCCESS;
}

bool RegistryKey::ReadDword(LPCWSTR name, DWORD& value) const
{
    if (!m_key.valid())
        return false;
    // Zero-filled, so a shorter stored value leaves its upper bytes 0; one over 4 bytes makes the
    // query fail.
    BYTE buffer[sizeof(DWORD)] {};
    DWORD type = REG_DWORD;
    DWORD size = sizeof buffer;
    if (RegQueryValueExW(m_key.get(), name, nullptr, &type, buffer, &size) != ERROR_SUCCESS)
        return false;
    std::memcpy(&value, buffer, sizeof value);
    return true;
}

bool RegistryKey::WriteDword(LPCWSTR name, DWORD value) const
{
    if (!m_key.valid())
        return false;
    return RegSetValueExW(m_key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value)
        == ERROR_SUCCESS;
}

}

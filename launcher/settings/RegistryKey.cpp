#include "settings/RegistryKey.h"

#include <cstring>

RegistryKey::~RegistryKey()
{
    Close();
}

bool RegistryKey::Open(HKEY root, LPCWSTR name)
{
    Close();
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, name, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    m_key = key;
    return true;
}

void RegistryKey::Close()
{
    if (m_key) {
        RegCloseKey(m_key);
        m_key = nullptr;
    }
}

bool RegistryKey::ReadDword(LPCWSTR name, DWORD& value) const
{
    if (!m_key)
        return false;
    BYTE buffer[sizeof(DWORD)] {};
    DWORD type = REG_DWORD;
    DWORD size = sizeof buffer;
    if (RegQueryValueExW(m_key, name, nullptr, &type, buffer, &size) != ERROR_SUCCESS)
        return false;
    std::memcpy(&value, buffer, sizeof value);
    return true;
}

bool RegistryKey::WriteDword(LPCWSTR name, DWORD value) const
{
    if (!m_key)
        return false;
    return RegSetValueExW(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS;
}

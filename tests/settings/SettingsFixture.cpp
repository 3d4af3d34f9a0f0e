/*
 * Sets up and clears the process-wide state around each settings test, and gives tests direct
 * access to the registry values the launcher uses.
 */
#include "SettingsFixture.h"

#include "platform/devices/MainModule.h"
#include "platform/devices/Registry.h"
#include "platform/devices/TerminalDevices.h"

namespace testing_support {

SettingsTest::SettingsTest()
{
    ce::TerminalDevices::Install();
    ce::MainModule::SetFileName(u"");
}

// This body runs before m_device is destroyed, so the settings are released while the device root
// still exists.
SettingsTest::~SettingsTest()
{
    DeviceSettings::Release();
    ce::MainModule::SetFileName(u"");
}

void SettingsTest::WriteConfigWithState(const std::string& state_path) const
{
    WriteConfig("[setting]\r\npath=" + state_path + "\r\n");
}

// A missing key and a missing value both give nullopt, which keeps them apart from a stored 0.
std::optional<DWORD> SettingsTest::VolumeValue(LPCWSTR name) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, 0, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0;
    DWORD size = sizeof value;
    LONG status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void SettingsTest::SetVolumeValue(LPCWSTR name, DWORD value) const
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, nullptr, 0, 0, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Empties the whole registry, not just the volume key.
void SettingsTest::RemoveVolumeKey() const
{
    m_device.WriteFile(".device/registry.txt", "");
}

// Zero bytes are kept, as the string carries its own length.
std::string SettingsTest::Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

}

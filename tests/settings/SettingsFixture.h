#pragma once

#include "settings/DeviceSettings.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace testing_support {

using launcher::settings::DeviceSettings;

// A terminal with its drivers installed and the launcher in its usual
// folder; the settings object is released after each test.
class SettingsTest : public ::testing::Test {
protected:
    static constexpr const char* kLauncherFolder = "ResidentFlash/Quilmet/Launcher/";

    SettingsTest();
    ~SettingsTest() override;

    DeviceSettings& Settings() { return DeviceSettings::Instance(); }

    void WriteConfig(const std::string& text) const
    {
        m_device.WriteFile(std::string(kLauncherFolder) + "config.ini", text);
    }
    void WriteLauncherDat(const std::string& text) const
    {
        m_device.WriteFile(std::string(kLauncherFolder) + "launcher.dat", text);
    }
    // A config.ini whose StateFile is at `state_path` (a CE path).
    void WriteConfigWithState(const std::string& state_path) const;

    bool Load() { return Settings().LoadConfiguration(nullptr, nullptr); }

    // HKEY_CURRENT_USER "ControlPanel\Volume", read and written around the
    // launcher.
    std::optional<DWORD> VolumeValue(LPCWSTR name) const;
    void SetVolumeValue(LPCWSTR name, DWORD value) const;
    void RemoveVolumeKey() const;

    static std::string Bytes(std::initializer_list<int> values);

    TempDevice m_device;
};

}

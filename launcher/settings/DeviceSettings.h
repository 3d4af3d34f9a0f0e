#pragma once

#include "platform/core/WideString.h"
#include "platform/core/Win32Types.h"
#include "platform/window/WindowTypes.h"
#include "settings/LauncherItem.h"
#include "settings/StateFile.h"

#include <array>
#include <cstdint>
#include <memory>

namespace launcher::ini {
class CConfigFile;
}

namespace launcher::settings {

// The launcher's process-wide settings: the paths and settings of
// config.ini, the launcher item table of launcher.dat, the main window and
// module handles, and the volume, mute, backlight and state-file operations.
// Made on the first Instance() while the main window is created, released
// when it is destroyed. Used on the main thread; the key monitor thread only
// reads MainWindow() and calls GetBacklight().
class DeviceSettings {
public:
    static constexpr unsigned kMaxVolume = 10;

    static DeviceSettings& Instance();
    static void Release();
    // Whether Instance() has made the object (and Release() not yet ended it).
    static bool Exists();

    ~DeviceSettings();
    DeviceSettings(const DeviceSettings&) = delete;
    DeviceSettings& operator=(const DeviceSettings&) = delete;

    // Reads config.ini and launcher.dat beside the executable and applies
    // the saved state. False when either file cannot be loaded.
    bool LoadConfiguration(HWND window, HINSTANCE module);

    // True when a file or folder matches the path (wildcards allowed).
    static bool FileExists(LPCWSTR path);

    // Volume levels 0 (mute) to 10, kept in the registry and the audio
    // device; "BakVol" is the level to return to on unmute.
    unsigned GetVolume();
    bool SetVolume(unsigned level);
    int GetSavedVolume();
    void SetSavedVolume(int level);

    // Backlight levels; 255 means the backlight is off.
    void SetBacklight(int level);
    std::uint8_t GetBacklight();

    bool SaveState();

    // The item table in launcher.dat's order; null before a successful load.
    const LauncherItem* Items() const { return m_items.get(); }
    int ItemCount() const { return m_item_count; }

    const ce::WString& FlashRootPath() const { return m_flash_root_path; }
    const ce::WString& CallProgramPath() const { return m_call_program_path; }
    const ce::WString& NavigationProgramPath() const { return m_navigation_program_path; }
    const ce::WString& StateFilePath() const { return m_state_file_path; }
    int Company() const { return m_company; }
    int SavedVolume() const { return m_saved_volume; }
    int DefaultBacklight() const { return m_default_backlight; }
    // The hidden way out: five taps on zones 0 to 4 along the screen's left
    // border, in this order ("servicetaps" of section "setting").
    using ServiceTapSequence = std::array<int, 5>;
    static constexpr ServiceTapSequence kDefaultServiceTaps { 2, 0, 3, 4, 1 };
    const ServiceTapSequence& ServiceTaps() const { return m_service_taps; }
    HWND MainWindow() const { return m_main_window; }
    HINSTANCE ModuleHandle() const { return m_module_handle; }

private:
    DeviceSettings() = default;

    void ReadSettings(launcher::ini::CConfigFile& config);
    void ReadItems(launcher::ini::CConfigFile& launcher);
    StateFile ReadState();
    void ApplyState(const StateFile& state);

    int m_saved_volume { 8 };
    int m_default_backlight { 4 };
    ce::WString m_flash_root_path;
    ce::WString m_call_program_path;
    ce::WString m_navigation_program_path;
    ce::WString m_state_file_path;
    int m_company { 1 };
    ServiceTapSequence m_service_taps { kDefaultServiceTaps };
    HWND m_main_window { nullptr };
    HINSTANCE m_module_handle { nullptr };
    std::unique_ptr<LauncherItem[]> m_items;
    int m_item_count { 0 };
};

}

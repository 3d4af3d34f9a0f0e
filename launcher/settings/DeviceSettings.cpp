#include "settings/DeviceSettings.h"

#include "base/ScopedHandle.h"
#include "base/ScopedSearch.h"
#include "ini/CConfigFile.h"
#include "platform/core/CodePage.h"
#include "platform/devices/MainModule.h"
#include "platform/files/FileApi.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::settings {

using ini::CConfigFile;

namespace {

std::unique_ptr<DeviceSettings> g_instance;

// Paths shorter than this are never looked up: the item stays whatever they
// name.
constexpr std::size_t kShortestTestedPath = 6;

// The folder of the launcher's executable, without a trailing backslash;
// empty (the root folder) when the path holds no backslash.
ce::WString ModuleFolder(HINSTANCE module)
{
    WCHAR path[MAX_PATH] {};
    if (GetModuleFileNameW(module, path, MAX_PATH) == 0)
        path[0] = u'\0';
    ce::WString folder = path;
    std::size_t slash = folder.rfind(u'\\');
    folder.resize(slash == ce::WString::npos ? 0 : slash);
    return folder;
}

// Copies a text into a fixed field, cut to the field and zero-filled.
template <std::size_t N>
void CopyField(WCHAR (&field)[N], const ce::WString& text)
{
    std::size_t length = std::min(text.size(), N - 1);
    std::fill(std::begin(field), std::end(field), u'\0');
    text.copy(field, length);
}

// An item whose program path is long enough to be a real path and names
// nothing on the device is not shown.
bool ProgramIsMissing(const ce::WString& exepath)
{
    return exepath.size() >= kShortestTestedPath && GetFileAttributesW(exepath.c_str()) == INVALID_FILE_ATTRIBUTES;
}

ce::WString ReadText(CConfigFile& file, const char* section, const char* key)
{
    const WCHAR* text = file.ReadWideString(section, key, "");
    return text ? ce::WString(text) : ce::WString();
}

// Five zone indices 0 to 4 separated by commas, blanks allowed around
// each; nothing when the text is anything else.
std::optional<DeviceSettings::ServiceTapSequence> ParseServiceTaps(std::string_view text)
{
    constexpr int kZoneCount = 5;
    DeviceSettings::ServiceTapSequence taps {};
    std::size_t count = 0;
    while (true) {
        std::size_t comma = text.find(',');
        std::string_view field = text.substr(0, comma);
        std::size_t first = field.find_first_not_of(" \t");
        std::size_t last = field.find_last_not_of(" \t");
        if (first == std::string_view::npos || count == taps.size())
            return std::nullopt;
        field = field.substr(first, last - first + 1);
        int zone = -1;
        auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), zone);
        if (error != std::errc() || end != field.data() + field.size() || zone < 0 || zone >= kZoneCount)
            return std::nullopt;
        taps[count++] = zone;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    if (count != taps.size())
        return std::nullopt;
    return taps;
}

LauncherItem ReadItem(CConfigFile& launcher, const char* section, const ce::WString& exepath)
{
    LauncherItem item;
    item.x = launcher.ReadInt(section, "x", 0);
    item.y = launcher.ReadInt(section, "y", 0);
    item.w = launcher.ReadInt(section, "w", 0);
    item.h = launcher.ReadInt(section, "h", 0);
    CopyField(item.title, ReadText(launcher, section, "title"));
    CopyField(item.respath1, ReadText(launcher, section, "respath1"));
    CopyField(item.respath2, ReadText(launcher, section, "respath2"));
    CopyField(item.respath3, ReadText(launcher, section, "respath3"));
    CopyField(item.exepath, exepath);
    CopyField(item.exetitle, ReadText(launcher, section, "exetitle"));
    CopyField(item.action, ReadText(launcher, section, "action"));
    item.enable = launcher.ReadInt(section, "enable", 0);
    item.message = launcher.ReadInt(section, "message", 0);
    item.wparam = launcher.ReadInt(section, "wparam", 0);
    item.lparam = launcher.ReadInt(section, "lparam", 0);
    CopyField(item.error, ReadText(launcher, section, "error"));
    return item;
}

}

DeviceSettings& DeviceSettings::Instance()
{
    if (!g_instance)
        g_instance.reset(new DeviceSettings);
    return *g_instance;
}

void DeviceSettings::Release()
{
    g_instance.reset();
}

bool DeviceSettings::Exists()
{
    return g_instance != nullptr;
}

DeviceSettings::~DeviceSettings() = default;

bool DeviceSettings::LoadConfiguration(HWND window, HINSTANCE module)
{
    m_main_window = window;
    m_module_handle = module;

    // Declared in this order so that launcher.dat is written back first:
    // each file that loaded is rewritten when its object goes, whatever
    // this returns.
    CConfigFile config;
    CConfigFile launcher;

    ce::WString folder = ModuleFolder(module);
    if (!config.Load(ce::AnsiFromWide(folder + u"\\config.ini")))
        return false;
    ReadSettings(config);

    if (!launcher.Load(ce::AnsiFromWide(folder + u"\\launcher.dat")))
        return false;
    ReadItems(launcher);

    ApplyState(ReadState());
    return true;
}

void DeviceSettings::ReadSettings(CConfigFile& config)
{
    m_flash_root_path = ReadText(config, "path", "nandflash");
    m_call_program_path = ReadText(config, "run", "quilmet");
    m_navigation_program_path = ReadText(config, "run", "katrip");
    m_company = config.ReadInt("setting", "company", 0);
    m_state_file_path = ReadText(config, "setting", "path");
    m_service_taps = ParseServiceTaps(config.GetString("servicetaps", "setting", "")).value_or(kDefaultServiceTaps);
}

void DeviceSettings::ReadItems(CConfigFile& launcher)
{
    // Every section but the unnamed one counts, whatever its name; the
    // items are read from the sections "0", "1", ... up to that count. The
    // table is filled in one pass, so a program file that comes or goes
    // meanwhile cannot leave records unfilled.
    int sections = launcher.SectionCount() - 1;
    std::vector<LauncherItem> items;
    for (int k = 0; k < sections; ++k) {
        std::string section = std::to_string(k);
        ce::WString exepath = ReadText(launcher, section.c_str(), "exepath");
        if (ProgramIsMissing(exepath))
            continue;
        items.push_back(ReadItem(launcher, section.c_str(), exepath));
    }
    m_item_count = static_cast<int>(items.size());
    m_items = std::make_unique<LauncherItem[]>(items.size());
    std::copy(items.begin(), items.end(), m_items.get());
}

StateFile DeviceSettings::ReadState()
{
    StateFile defaults;
    defaults.volume = static_cast<DWORD>(m_saved_volume);
    defaults.backlight = static_cast<DWORD>(m_default_backlight);

    launcher::FileHandle file(CreateFileW(m_state_file_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        // Only a missing file is made anew; a missing folder or an empty
        // path is left alone.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) {
            launcher::FileHandle created(CreateFileW(m_state_file_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (created.valid()) {
                StateFile::Bytes bytes = defaults.Encode();
                DWORD written = 0;
                WriteFile(created.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
            }
        }
        return defaults;
    }

    StateFile::Bytes bytes {};
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
        return defaults;
    return StateFile::Decode(bytes.data(), read, defaults);
}

void DeviceSettings::ApplyState(const StateFile& state)
{
    SetVolume(state.volume);
    if (state.mute == 1)
        SetVolume(0);
    SetBacklight(static_cast<int>(state.backlight));
}

bool DeviceSettings::FileExists(LPCWSTR path)
{
    WIN32_FIND_DATAW data;
    launcher::SearchHandle search(FindFirstFileW(path, &data));
    return search.valid();
}

}

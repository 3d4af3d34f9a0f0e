// config.ini and launcher.dat of any bytes load through the launcher's
// configuration loading without harm, and once the first load has made
// what it makes, every load gives the same settings and items.
//
// Input: config.ini, a byte 0xFF, then launcher.dat (without the byte,
// launcher.dat is missing).

#include "FuzzRoot.h"
#include "platform/devices/MainModule.h"
#include "platform/devices/TerminalDevices.h"
#include "settings/DeviceSettings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using launcher::settings::DeviceSettings;
using launcher::settings::LauncherItem;

const std::string kLauncherFolder = "ResidentFlash/Quilmet/Launcher/";

// What one load gave.
struct Loaded {
    bool ok { false };
    ce::WString flash_root;
    ce::WString call_program;
    ce::WString navigation_program;
    ce::WString state_file;
    int company { 0 };
    DeviceSettings::ServiceTapSequence service_taps {};
    std::vector<LauncherItem> items;

    bool operator==(const Loaded& other) const
    {
        return ok == other.ok && flash_root == other.flash_root && call_program == other.call_program
            && navigation_program == other.navigation_program && state_file == other.state_file
            && company == other.company && service_taps == other.service_taps
            && std::equal(items.begin(), items.end(), other.items.begin(), other.items.end(),
                [](const LauncherItem& a, const LauncherItem& b) { return std::memcmp(&a, &b, sizeof a) == 0; });
    }
};

Loaded Load()
{
    Loaded loaded;
    DeviceSettings& settings = DeviceSettings::Instance();
    loaded.ok = settings.LoadConfiguration(nullptr, nullptr);
    loaded.flash_root = settings.FlashRootPath();
    loaded.call_program = settings.CallProgramPath();
    loaded.navigation_program = settings.NavigationProgramPath();
    loaded.state_file = settings.StateFilePath();
    loaded.company = settings.Company();
    loaded.service_taps = settings.ServiceTaps();
    if (settings.Items())
        loaded.items.assign(settings.Items(), settings.Items() + settings.ItemCount());
    DeviceSettings::Release();
    return loaded;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool installed = [] {
        ce::TerminalDevices::Install();
        ce::MainModule::SetFileName(u"");
        return true;
    }();
    (void)installed;
    const fuzzing::FuzzRoot& root = fuzzing::FuzzRoot::Get();
    // A state file the last input named anywhere on the device goes with it.
    std::filesystem::remove_all(root.Host("ResidentFlash"));
    root.ForgetLogs();

    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t split = input.find('\xFF');
    root.Put(kLauncherFolder + "config.ini", input.substr(0, split));
    if (split != std::string_view::npos)
        root.Put(kLauncherFolder + "launcher.dat", input.substr(split + 1));

    // The first load may make files (the state file where the settings
    // name it), and an item whose program is one of them shows only from
    // then on. Loads after it see the same device and must agree.
    Load();
    Loaded once = Load();
    Loaded twice = Load();
    if (!(once == twice))
        std::abort();
    return 0;
}

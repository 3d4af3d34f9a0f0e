// A state file of any bytes is applied at start-up without harm, and the
// state saved afterwards is the saved volume with the sound on and the
// backlight's level, in the file's nine bytes.

#include "FuzzRoot.h"
#include "platform/devices/MainModule.h"
#include "platform/devices/TerminalDevices.h"
#include "settings/DeviceSettings.h"
#include "settings/StateFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using launcher::settings::DeviceSettings;
using launcher::settings::StateFile;

const std::string kLauncherFolder = "ResidentFlash/Quilmet/Launcher/";
const std::string kStateFile = "ResidentFlash/state.dat";

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzzing::FuzzRoot& root = fuzzing::FuzzRoot::Get();
    static const bool installed = [&] {
        ce::TerminalDevices::Install();
        ce::MainModule::SetFileName(u"");
        root.Put(kLauncherFolder + "config.ini", "[setting]\r\npath=\\ResidentFlash\\state.dat\r\n");
        root.Put(kLauncherFolder + "launcher.dat", "[0]\r\ntitle=callservice\r\n");
        return true;
    }();
    (void)installed;
    root.ForgetLogs();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    root.Put(kStateFile, bytes);

    DeviceSettings& settings = DeviceSettings::Instance();
    if (!settings.LoadConfiguration(nullptr, nullptr))
        std::abort();
    // A file that holds the volume whole: muted, or at its level when the
    // level is one.
    if (size >= 5) {
        StateFile applied = StateFile::Decode(reinterpret_cast<const BYTE*>(data), size, StateFile {});
        if (applied.mute == 1 ? settings.GetVolume() != 0
                              : applied.volume <= DeviceSettings::kMaxVolume && settings.GetVolume() != applied.volume)
            std::abort();
    }
    if (!settings.SaveState())
        std::abort();
    StateFile expected;
    expected.volume = static_cast<DWORD>(settings.GetSavedVolume());
    expected.backlight = settings.GetBacklight();
    DeviceSettings::Release();

    std::string saved = root.Take(kStateFile);
    StateFile::Bytes encoded = expected.Encode();
    if (saved.size() < StateFile::kSize
        || saved.compare(0, StateFile::kSize, reinterpret_cast<const char*>(encoded.data()), encoded.size()) != 0)
        std::abort();
    return 0;
}

#include "TerminalWatch.h"

#include "terminal/Failures.h"
#include "terminal/Modem.h"
#include "terminal/Programs.h"

#include "platform/core/DeviceRoot.h"
#include "platform/devices/BacklightDriver.h"
#include "platform/devices/Registry.h"
#include "platform/devices/WaveOut.h"

namespace panel {

namespace {

constexpr int kHighestVolume = 10;

// A 32-bit value of HKEY_CURRENT_USER "ControlPanel\Volume", as the
// launcher reads it.
std::optional<DWORD> VolumeValue(LPCWSTR name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = REG_DWORD;
    LONG result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// The level whose volume word the registry holds; a word of no level
// reads as 0, as it does for the launcher.
int VolumeLevel(std::optional<DWORD> word)
{
    for (int level = 0; word && level <= kHighestVolume; ++level) {
        if (ce::WaveOutDevice::WordOfLevel(level) == *word)
            return level;
    }
    return 0;
}

}

TerminalWatch::TerminalWatch()
    : m_debug(kDebugLines)
{
}

bool TerminalWatch::Look()
{
    TerminalState now;
    now.volume_level = VolumeLevel(VolumeValue(u"Volume"));
    now.saved_volume = static_cast<int>(VolumeValue(u"BakVol").value_or(0));
    now.backlight_value = ce::BacklightDriver::Value();
    now.modem = terminal::Modem::Signal();
    try {
        now.card = terminal::SdCard::Inserted();
        for (const terminal::Programs::Running& program : terminal::Programs::List())
            now.programs.push_back(program.name);
    } catch (const terminal::Failure&) {
        // A unit's own card slot, or a snapshot refused: shown as empty.
    }
    m_debug.Follow(ce::DeviceRoot::StatePath("debug.log"));
    now.debug_lines = m_debug.Lines();
    if (now == m_state)
        return false;
    m_state = std::move(now);
    return true;
}

}

// The volume, mute, backlight and state-file operations of DeviceSettings.

#include "settings/DeviceSettings.h"

#include "base/ScopedHandle.h"
#include "platform/devices/TerminalIoctl.h"
#include "platform/devices/WaveOut.h"
#include "platform/files/FileApi.h"
#include "settings/RegistryKey.h"

namespace launcher::settings {

namespace {

constexpr LPCWSTR kVolumeKey = u"ControlPanel\\Volume";
constexpr LPCWSTR kVolumeValue = u"Volume";
constexpr LPCWSTR kSavedVolumeValue = u"BakVol";
constexpr LPCWSTR kBacklightDevice = u"BKL1:";

// The wave-output volume word of each level: the same byte in all four
// bytes (both channels), 25 a step, and 255 rather than 250 at the top.
constexpr DWORD kVolumeWords[DeviceSettings::kMaxVolume + 1] = {
    0x00000000,
    0x19191919,
    0x32323232,
    0x4B4B4B4B,
    0x64646464,
    0x7D7D7D7D,
    0x96969696,
    0xAFAFAFAF,
    0xC8C8C8C8,
    0xE1E1E1E1,
    0xFFFFFFFF,
};

HANDLE OpenBacklight()
{
    return CreateFileW(kBacklightDevice, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

}

unsigned DeviceSettings::GetVolume()
{
    // The registry is the one place that holds the current level; an
    // unreadable or foreign word reads as level 0.
    DWORD word = 0;
    RegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, kVolumeKey))
        key.ReadDword(kVolumeValue, word);
    for (unsigned level = 0; level <= kMaxVolume; ++level) {
        if (kVolumeWords[level] == word)
            return level;
    }
    return 0;
}

bool DeviceSettings::SetVolume(unsigned level)
{
    if (level > kMaxVolume)
        return false;
    DWORD word = kVolumeWords[level];
    if (waveOutSetVolume(nullptr, word) != MMSYSERR_NOERROR)
        return false;
    RegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, kVolumeKey))
        key.WriteDword(kVolumeValue, word);
    return true;
}

int DeviceSettings::GetSavedVolume()
{
    RegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, kVolumeKey))
        return m_saved_volume;
    DWORD level = static_cast<DWORD>(m_saved_volume);
    if (key.ReadDword(kSavedVolumeValue, level))
        m_saved_volume = static_cast<int>(level);
    return m_saved_volume;
}

void DeviceSettings::SetSavedVolume(int level)
{
    m_saved_volume = level;
    RegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, kVolumeKey))
        key.WriteDword(kSavedVolumeValue, static_cast<DWORD>(level));
}

void DeviceSettings::SetBacklight(int level)
{
    launcher::FileHandle device(OpenBacklight());
    if (!device.valid())
        return;
    // Device values are twice the level plus 2. Computed on 32 bits without
    // a sign, so any level read from the state file wraps as on the device
    // instead of overflowing. The driver takes the value whatever input size
    // comes with it, and is given 0.
    DWORD value = (static_cast<DWORD>(level) + 1) * 2;
    DeviceIoControl(device.get(), IOCTL_BKL_SET_LEVEL, &value, 0, nullptr, 0, nullptr, nullptr);
}

std::uint8_t DeviceSettings::GetBacklight()
{
    // Runs on the key monitor thread too: touches no field that changes.
    launcher::FileHandle device(OpenBacklight());
    if (!device.valid())
        return static_cast<std::uint8_t>(m_default_backlight);
    BYTE reply = 0;
    DWORD returned = 0;
    if (!DeviceIoControl(device.get(), IOCTL_BKL_GET_LEVEL, nullptr, 0, &reply, 1, &returned, nullptr) || returned < 1)
        return static_cast<std::uint8_t>(m_default_backlight);
    // Device values 0 and 1 give 255: the backlight is off.
    return static_cast<std::uint8_t>(reply / 2 - 1);
}

bool DeviceSettings::SaveState()
{
    launcher::FileHandle file(CreateFileW(m_state_file_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return false;
    // The saved level, with the sound on: the next start never begins muted.
    StateFile state;
    state.mute = 0;
    state.volume = static_cast<DWORD>(GetSavedVolume());
    state.backlight = GetBacklight();
    StateFile::Bytes bytes = state.Encode();

    // The bytes the write covers, to put back when it fails part way (a
    // full disk): the file then holds the state it held, not a torn one.
    StateFile::Bytes old_bytes {};
    DWORD old_size = 0;
    if (!ReadFile(file.get(), old_bytes.data(), static_cast<DWORD>(old_bytes.size()), &old_size, nullptr))
        return false;
    DWORD written = 0;
    if (SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) == 0
        && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
        && written == bytes.size())
        return true;
    SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
    WriteFile(file.get(), old_bytes.data(), old_size, &written, nullptr);
    if (old_size < bytes.size())
        SetEndOfFile(file.get());
    return false;
}

}

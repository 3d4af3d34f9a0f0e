#pragma once

#include "platform/core/WideString.h"
#include "platform/core/Win32Types.h"

#include <optional>
#include <string>
#include <vector>

namespace ce {

// The settings of one part of a unit's device profile (DeviceProfile).
struct ProfileVolume {
    WString name; // the CE top folder, as the profile spells it
    std::string host_path;
};
struct ProfileBacklight {
    std::string folder;
    int top_level { 9 };
};
struct ProfileAudio {
    std::string mixer;
    std::string element;
    std::string playback;
};
struct ProfileKey {
    std::string name;      // the profile's key, "volume_up"
    std::string code_name; // "KEY_VOLUMEUP"
    DWORD bit { 0 };       // the event bit of "PIO1:"
    unsigned type { 0 };   // EV_KEY or EV_SW
    unsigned code { 0 };
};

// What a real unit puts in place of the simulated terminal, read from an
// INI file in the device's code page (launcher --profile FILE, or
// CE_PROFILE):
//
//   [volumes]   NAME = host folder     a CE volume ("ResidentFlash", "kaTrip",
//                                      "SDMMC", "Windows", ...) at a host path
//   [backlight] sysfs = folder         a kernel backlight (/sys/class/backlight/X)
//               top_level = N          the terminal's level that gives full
//                                      brightness (9 unless told)
//   [audio]     mixer = ALSA device    the control device of the volume
//               element = name         its simple mixer element (Master, PCM)
//               playback = PCM device  where the click sound plays
//   [keys]      device = paths         input devices, comma separated
//                                      ("name:gpio-keys" matches by name)
//               callservice, launcher, volume_up, volume_down, rearcam
//                                    = an input code by name (KEY_VOLUMEUP,
//                                      SW_LID...)
//
// Whatever the profile does not name stays simulated below the device
// root. A setting the launcher cannot understand is left out with a
// problem naming the file and the line; the rest of the profile holds.
struct DeviceProfile {
    using Volume = ProfileVolume;
    using Backlight = ProfileBacklight;
    using Audio = ProfileAudio;
    using Key = ProfileKey;

    std::string path;
    std::vector<Volume> volumes;
    std::optional<Backlight> backlight;
    std::optional<Audio> audio;
    std::vector<std::string> key_devices;
    std::vector<Key> keys;
    // "FILE:LINE: what is wrong", one a setting left out.
    std::vector<std::string> problems;

    // The profile in `path`; nullopt with `error` set when the file cannot
    // be read at all.
    static std::optional<DeviceProfile> Read(const std::string& path, std::string& error);
    // The same from text already read (the bytes of the file).
    static DeviceProfile Parse(const std::string& path, std::string_view bytes);

    // Binds each device the profile names to its backend, for the life of
    // the process. Called once at start, before any device is opened.
    static void Apply(DeviceProfile profile);
    // The profile applied, or null.
    static const DeviceProfile* Active();

    // One line per binding with its state: "bound and working", "missing",
    // "no permission", "wrong type", each with what was found; the
    // problems of the file come first. `all_working` is false when any
    // line is not "bound and working".
    std::vector<std::string> Check(bool& all_working) const;
};

}

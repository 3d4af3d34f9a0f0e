/*
 * Reads and stores the backlight value, reads the wave volume or switches its refusing, and plays
 * the terminal's hardware keys. Each command takes its words out of the Arguments and calls Finish
 * before it touches a device, so a call with a word too many changes nothing.
 */
#include "Commands.h"

#include "terminal/HardwareKey.h"

#include "platform/devices/BacklightDriver.h"
#include "platform/devices/WaveOut.h"

#include <cstdio>

namespace termctl {

int RunBacklight(Arguments& arguments)
{
    std::string action = arguments.Positional("get or set");
    if (action == "get") {
        arguments.Finish();
        std::printf("%u\n", ce::BacklightDriver::Value());
        return kExitOk;
    }
    if (action == "set") {
        long long value = ParseInteger(arguments.Positional("D"), "D");
        arguments.Finish();
        // Checked while the value is still 64 bits wide: the cast below would turn 4294967296 into
        // 0 and -1 into 0xFFFFFFFF.
        if (value < 0 || value > 0xFFFFFFFFLL)
            throw UsageError("D must fit 32 bits");
        if (!ce::BacklightDriver::SetValue(static_cast<DWORD>(value)))
            throw Failure("cannot store the backlight value");
        return kExitOk;
    }
    throw UsageError("unknown action \"" + action + "\" (get or set)");
}

int RunWave(Arguments& arguments)
{
    std::string action = arguments.Positional("get, refuse or accept");
    // No action here takes a further word, so leftovers are reported before the action itself is
    // looked at.
    arguments.Finish();
    if (action == "get") {
        std::printf("0x%08X%s\n", ce::WaveOutDevice::Volume(), ce::WaveOutDevice::Refuses() ? " refusing" : "");
        return kExitOk;
    }
    if (action == "refuse" || action == "accept") {
        ce::WaveOutDevice::SetRefuse(action == "refuse");
        return kExitOk;
    }
    throw UsageError("unknown action \"" + action + "\" (get, refuse or accept)");
}

int RunKey(Arguments& arguments)
{
    bool press_only = arguments.Flag("--press");
    bool release_only = arguments.Flag("--release");
    std::string name = arguments.Positional("NAME");
    arguments.Finish();
    if (press_only && release_only)
        throw UsageError("--press and --release exclude each other");
    std::optional<terminal::HardwareKey> key = terminal::HardwareKey::Named(name);
    if (!key)
        throw UsageError("unknown key \"" + name + "\" (" + terminal::HardwareKey::kNames + ")");
    // With neither flag both steps run, press before release. --press leaves the release to a
    // later call with --release.
    if (!release_only)
        key->Press();
    if (!press_only)
        key->Release();
    return kExitOk;
}

}

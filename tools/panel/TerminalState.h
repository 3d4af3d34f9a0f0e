#pragma once

#include "ModemSignal.h"
#include "terminal/SdCard.h"

#include "platform/core/Win32Types.h"

#include <optional>
#include <string>
#include <vector>

namespace panel {

// What the panel shows of the terminal, as read from it.
struct TerminalState {
    // The loudspeaker's level 0 to 10 as the launcher reads it, and the
    // level that unmuting returns to.
    int volume_level { 0 };
    int saved_volume { 0 };
    DWORD backlight_value { 0 };
    // The signal the modem last reported; none before its first report.
    std::optional<middleware::ModemSignal> modem;
    // What the card in the slot holds; none while the slot is empty.
    std::optional<terminal::SdCard::Content> card;
    // The programs that run, by their names, oldest first.
    std::vector<std::string> programs;
    std::vector<std::string> debug_lines;

    bool operator==(const TerminalState&) const = default;

    // The backlight's level as the launcher counts it; none while it is
    // off (device value 0 or 1).
    std::optional<int> BacklightLevel() const;
    // The antenna level the home screen shows for the last report.
    int AntennaLevel() const;
};

}

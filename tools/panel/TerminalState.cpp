/*
 * Turns the raw readings in the state into a backlight level and an antenna level.
 */
#include "TerminalState.h"

#include "shell/AntennaLevel.h"

namespace panel {

std::optional<int> TerminalState::BacklightLevel() const
{
    // Device values are twice the level plus 2.
    if (backlight_value < 2)
        return std::nullopt;
    // A value of 12 gives level 5, and 2 gives 0.
    return static_cast<int>(backlight_value / 2) - 1;
}

int TerminalState::AntennaLevel() const
{
    return modem ? launcher::shell::AntennaLevel(modem->rssi_dbm, modem->ecio_db) : 0;
}

}

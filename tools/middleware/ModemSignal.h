#pragma once

#include "platform/core/Win32Types.h"

#include <array>
#include <optional>
#include <string_view>

namespace middleware {

// The modem's signal on the sample terminal: received signal strength in
// dBm and Ec/Io in dB. Set from outside (termctl modem) and kept in
// ROOT/.device/modem.signal.
struct ModemSignal {
    float rssi_dbm { 0 };
    float ecio_db { 0 };

    bool operator==(const ModemSignal&) const = default;

    // Nothing until the modem has reported a signal.
    static std::optional<ModemSignal> Load();
    static bool Store(const ModemSignal& signal);

    // The modem's status report as its clients receive it (WM_COPYDATA):
    // the two values as 32-bit IEEE floats, in that order.
    std::array<BYTE, 8> Report() const;

    static constexpr std::string_view kFileName = "modem.signal";
};

}

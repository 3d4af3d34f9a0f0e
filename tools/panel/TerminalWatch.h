#pragma once

#include "DebugTail.h"
#include "TerminalState.h"

namespace panel {

// Reads the terminal's state where the terminal keeps it: the registry,
// the backlight's device value, the modem's last report, the SD card slot,
// the process list and the debug output. Each look costs a few small
// reads, and the debug output is read only as far as it grew.
class TerminalWatch {
public:
    static constexpr std::size_t kDebugLines = 14;

    TerminalWatch();

    // True when anything changed since the last look.
    bool Look();
    const TerminalState& state() const { return m_state; }

private:
    TerminalState m_state;
    DebugTail m_debug;
};

}

#pragma once

#include "ModemSignal.h"

#include <optional>

namespace terminal {

// The terminal's modem as its middleware's clients see it: the signal it
// measures, sent to every registered window as its status report.
class Modem {
public:
    // A report without a measurement: what the launcher shows when no modem
    // is there to measure (the lowest antenna level).
    static constexpr middleware::ModemSignal kNoMeasurement { 0.0f, 0.0f };

    // The signal last reported; none before the first report.
    static std::optional<middleware::ModemSignal> Signal();

    // Keeps the signal and sends it to every registered window. NotFound
    // when no window is registered (the signal is kept for the next);
    // Failure naming each client that did not take it.
    static void Report(const middleware::ModemSignal& signal);
};

}

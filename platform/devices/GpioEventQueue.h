#pragma once

#include "platform/core/Win32Types.h"

#include <optional>
#include <string>
#include <string_view>

namespace ce {

// One hardware event of "PIO1:": the event word (one bit per key or signal)
// and its level (0: pressed or signal on; anything else: released or off).
struct GpioEvent {
    DWORD word { 0 };
    BYTE level { 0 };
};

// The events waiting for "PIO1:", kept in ROOT/.device/pio1/ as one small
// file each, so that another process (termctl key) can feed them. A file
// appears whole (written aside, then renamed) and is taken by whoever
// removes it first; names sort in the order the events were posted.
class GpioEventQueue {
public:
    static bool Post(GpioEvent event);
    static std::optional<GpioEvent> Take();

    // The event bit of a key name ("callservice", "launcher", "volup",
    // "voldown", "rearcam"); 0 for an unknown name.
    static DWORD KeyBit(std::string_view name);

    // The folder holding the queue; made when missing. Empty without a
    // device root.
    static std::string HostFolder();

    static constexpr std::string_view kFolderName = "pio1";
    static constexpr std::string_view kSuffix = ".event";
};

}

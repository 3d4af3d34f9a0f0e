#pragma once

#include "platform/core/Win32Types.h"

#include <optional>
#include <string>
#include <string_view>

namespace terminal {

// One of the terminal's hardware keys, or the rear camera's line, as the
// "PIO1:" driver reports it: a press (the line on) and a release (the line
// off) are two events, so that a key can be held between them.
class HardwareKey {
public:
    // callservice, launcher, volup, voldown or rearcam; none for another
    // name.
    static std::optional<HardwareKey> Named(std::string_view name);
    static constexpr const char* kNames = "callservice, launcher, volup, voldown, rearcam";

    const std::string& name() const { return m_name; }

    // Failure when the event cannot be queued.
    void Press() const;
    void Release() const;

private:
    HardwareKey(std::string_view name, DWORD bit);
    void Post(BYTE level, const char* what) const;

    std::string m_name;
    DWORD m_bit { 0 };
};

}

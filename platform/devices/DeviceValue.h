#pragma once

#include "platform/core/Win32Types.h"

#include <string>
#include <string_view>

namespace ce {

// One 32-bit value of the simulated hardware kept in ROOT/.device/NAME as a
// line of text ("10", "0xc8c8c8c8"), so that another process of the terminal
// (termctl) can read and change it. A change replaces the file atomically: a
// reader sees the old value or the new one, and a power loss never leaves a
// torn file behind.
class DeviceValue {
public:
    enum class Format { Decimal, Hex };

    DeviceValue(std::string_view name, DWORD default_value, Format format = Format::Decimal);

    // The stored value; the default when the file is missing, holds no
    // number or is no short regular file.
    DWORD Read() const;
    bool Write(DWORD value) const;

    std::string HostPath() const;

private:
    std::string m_name;
    DWORD m_default { 0 };
    Format m_format { Format::Decimal };
};

}

#pragma once

#include "platform/core/Win32Types.h"

#include <array>
#include <cstddef>

namespace launcher::settings {

// The state kept across starts: 9 bytes, no header, integers
// little-endian: the mute flag, the volume level, the backlight level.
struct StateFile {
    static constexpr std::size_t kSize = 9;
    using Bytes = std::array<BYTE, kSize>;

    BYTE mute { 0 };       // 1: start muted
    DWORD volume { 0 };    // level 0 to 10
    DWORD backlight { 0 }; // level

    Bytes Encode() const;

    // The fields that `size` bytes hold whole; the others keep the value
    // they have in `defaults`.
    static StateFile Decode(const BYTE* bytes, std::size_t size, const StateFile& defaults);
};

}

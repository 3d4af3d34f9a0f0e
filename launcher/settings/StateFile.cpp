/*
 * Converts the saved state to and from its fixed byte layout, using shifts so the byte order does
 * not depend on the processor. Encode and Decode share the same offsets, which must change
 * together.
 */
#include "settings/StateFile.h"

namespace launcher::settings {

namespace {

constexpr std::size_t kVolumeOffset = 1;
constexpr std::size_t kBacklightOffset = 5;

void PutWord(StateFile::Bytes& bytes, std::size_t offset, DWORD value)
{
    // Lowest byte first: 0x0102 is stored as 02 01 00 00.
    for (std::size_t i = 0; i < sizeof(DWORD); ++i)
        bytes[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

DWORD GetWord(const BYTE* bytes, std::size_t offset)
{
    DWORD value = 0;
    for (std::size_t i = 0; i < sizeof(DWORD); ++i)
        value |= static_cast<DWORD>(bytes[offset + i]) << (8 * i);
    return value;
}

}

StateFile::Bytes StateFile::Encode() const
{
    Bytes bytes {};
    bytes[0] = mute;
    PutWord(bytes, kVolumeOffset, volume);
    PutWord(bytes, kBacklightOffset, backlight);
    return bytes;
}

StateFile StateFile::Decode(const BYTE* bytes, std::size_t size, const StateFile& defaults)
{
    // Starting from the defaults lets a short file count as far as it goes: 7 bytes give mute and
    // volume (1 + 4 = 5), while backlight needs 9 and keeps its default.
    StateFile state = defaults;
    if (size >= 1)
        state.mute = bytes[0];
    if (size >= kVolumeOffset + sizeof(DWORD))
        state.volume = GetWord(bytes, kVolumeOffset);
    if (size >= kBacklightOffset + sizeof(DWORD))
        state.backlight = GetWord(bytes, kBacklightOffset);
    return state;
}

}

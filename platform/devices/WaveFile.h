#pragma once

#include "platform/core/Win32Types.h"

#include <cstddef>
#include <fstream>
#include <string>

namespace ce {

// The shape of PCM sound: 8-bit unsigned or 16-bit signed little-endian
// samples, interleaved channels.
struct WaveFormat {
    WORD channels { 0 };
    DWORD rate { 0 };
    WORD bits { 0 };
    WORD block_align { 0 };
};

// A RIFF WAVE file of PCM sound, read as the device's wave driver reads it:
// the format chunk, then the sound data streamed from the data chunk.
class WaveFile {
public:
    // ERROR_SUCCESS; ERROR_FILE_NOT_FOUND when the file cannot be opened;
    // ERROR_BAD_FORMAT for anything but a whole PCM WAVE file of 8 or 16-bit
    // samples (no RIFF header, no format or data chunk, another encoding, a
    // data chunk longer than what the file holds).
    DWORD Open(const std::string& host_path);

    const WaveFormat& format() const { return m_format; }
    DWORD frames() const { return m_frames; }
    // How long the sound plays, in milliseconds, rounded up.
    DWORD DurationMs() const;

    // Reads the next whole frames of sound data, at most `size` bytes;
    // 0 at the end.
    std::size_t Read(BYTE* buffer, std::size_t size);

private:
    DWORD ReadHeader(std::streamoff file_size);

    std::ifstream m_file;
    WaveFormat m_format;
    DWORD m_frames { 0 };
    std::size_t m_left { 0 };
};

}

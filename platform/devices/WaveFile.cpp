/*
 * Reads a PCM WAVE file in two stages: Open walks the chunks and leaves the stream at the first
 * byte of sound, then Read hands out whole frames from there until m_left is used up. Both stages
 * share the one stream position and the parsed format, so Open must succeed before the first Read,
 * which divides by block_align.
 */
#include "platform/devices/WaveFile.h"

#include "platform/core/LastError.h"

#include <algorithm>
#include <cstring>

namespace ce {

namespace {

constexpr WORD kFormatPcm = 1;

// Putting the value together byte by byte makes it independent of the host's byte order and of how
// `bytes` is aligned.
DWORD Little32(const BYTE* bytes)
{
    return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16
        | static_cast<DWORD>(bytes[3]) << 24;
}

WORD Little16(const BYTE* bytes)
{
    return static_cast<WORD>(bytes[0] | bytes[1] << 8);
}

}

DWORD WaveFile::Open(const std::string& host_path)
{
    m_file.open(host_path, std::ios::binary);
    if (!m_file)
        return ERROR_FILE_NOT_FOUND;
    m_file.seekg(0, std::ios::end);
    std::streamoff file_size = m_file.tellg();
    m_file.seekg(0);
    if (!m_file || file_size < 0)
        return ERROR_BAD_FORMAT;
    return ReadHeader(file_size);
}

// The format chunk must come before the data chunk; other chunks may stand before, between them.
// Running out of chunk headers ends the loop with ERROR_BAD_FORMAT.
DWORD WaveFile::ReadHeader(std::streamoff file_size)
{
    BYTE riff[12];
    if (!m_file.read(reinterpret_cast<char*>(riff), sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0
        || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return ERROR_BAD_FORMAT;

    bool have_format = false;
    for (;;) {
        BYTE chunk[8];
        if (!m_file.read(reinterpret_cast<char*>(chunk), sizeof chunk))
            return ERROR_BAD_FORMAT;
        DWORD size = Little32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            BYTE format[16];
            if (size < sizeof format || !m_file.read(reinterpret_cast<char*>(format), sizeof format))
                return ERROR_BAD_FORMAT;
            if (Little16(format) != kFormatPcm)
                return ERROR_BAD_FORMAT;
            m_format.channels = Little16(format + 2);
            m_format.rate = Little32(format + 4);
            m_format.block_align = Little16(format + 12);
            m_format.bits = Little16(format + 14);
            // For 16-bit stereo block_align must be 2 x (16 / 8) = 4. With channels and bits both
            // nonzero, this also rules out a block_align of 0, by which the frame count is
            // divided.
            bool bits_known = m_format.bits == 8 || m_format.bits == 16;
            if (!bits_known || m_format.channels == 0 || m_format.rate == 0
                || m_format.block_align != m_format.channels * (m_format.bits / 8))
                return ERROR_BAD_FORMAT;
            have_format = true;
            // Skips what a longer format chunk holds beyond the 16 bytes read, and the pad byte
            // after an odd size: size 18 skips 2 bytes, size 19 skips 4.
            m_file.seekg(static_cast<std::streamoff>(size - sizeof format + (size & 1)), std::ios::cur);
            continue;
        }
        if (std::memcmp(chunk, "data", 4) == 0) {
            std::streamoff start = m_file.tellg();
            // A file cut short promises more sound than it holds.
            if (!have_format || start < 0 || file_size - start < static_cast<std::streamoff>(size))
                return ERROR_BAD_FORMAT;
            // A part frame at the end is dropped: 10 bytes at block_align 4 give 2 frames and 8
            // bytes to read.
            m_frames = size / m_format.block_align;
            m_left = static_cast<std::size_t>(m_frames) * m_format.block_align;
            return ERROR_SUCCESS;
        }
        // Chunks of other kinds (lists, facts) are skipped, with their pad
        // byte.
        m_file.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
        if (!m_file)
            return ERROR_BAD_FORMAT;
    }
}

DWORD WaveFile::DurationMs() const
{
    if (m_format.rate == 0)
        return 0;
    // The product needs 64 bits, since 32 would overflow beyond 4,294,967 frames. One frame at
    // rate 8000 gives (1000 + 7999) / 8000 = 1 ms, not 0.
    std::uint64_t milliseconds = (static_cast<std::uint64_t>(m_frames) * 1000 + m_format.rate - 1) / m_format.rate;
    return static_cast<DWORD>(milliseconds);
}

std::size_t WaveFile::Read(BYTE* buffer, std::size_t size)
{
    // A buffer smaller than one frame gives 0, just as the end of the sound does.
    std::size_t wanted = std::min(size - size % m_format.block_align, m_left);
    if (wanted == 0 || !m_file.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(wanted)))
        return 0;
    m_left -= wanted;
    return wanted;
}

}

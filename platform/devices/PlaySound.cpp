/*
 * Plays a wave file to its end before returning. PlaySoundW checks the flags, resolves the path
 * and opens the file, and each refusal goes through Fail, which both traces it and sets the last
 * error. If a host output opens for the file's format, PlayOnHost copies the sound to it block by
 * block, scaled by the device volume; otherwise the call waits on the clock for the sound's
 * duration, so the caller is held up either way.
 */
#include "platform/devices/Sound.h"

#include "platform/core/Clock.h"
#include "platform/core/LastError.h"
#include "platform/core/WideString.h"
#include "platform/devices/DeviceTrace.h"
#include "platform/devices/HostSound.h"
#include "platform/devices/WaveFile.h"
#include "platform/devices/WaveOut.h"
#include "platform/files/PathResolver.h"

#include <vector>

namespace {

constexpr const char* kTraceName = "waveout0";
// Flags outside this mask, such as SND_ASYNC, are refused with ERROR_NOT_SUPPORTED. Those inside
// it are accepted but change nothing further on: the sound is taken as a path even without
// SND_FILENAME.
constexpr DWORD kSupportedFlags = SND_NODEFAULT | SND_NOSTOP | SND_NOWAIT | SND_FILENAME;
// A multiple of 1, 2 and 4, so a full block of 8 or 16 bit mono or stereo ends on a whole frame.
// ApplyVolume counts channels from the start of each block and relies on that.
constexpr std::size_t kBlockBytes = 16384;

// The audio device's volume applies to what it plays: the left channel's
// level in the low word, the right channel's in the high word (a mono
// sound takes the left one).
void ApplyVolume(BYTE* data, std::size_t size, const ce::WaveFormat& format, DWORD volume)
{
    if (volume == 0xFFFFFFFF)
        return;
    const std::uint32_t levels[2] = { LOWORD(volume), HIWORD(volume) };
    std::size_t sample_bytes = format.bits / 8;
    for (std::size_t offset = 0; offset + sample_bytes <= size; offset += sample_bytes) {
        // In 16 bit stereo, offset 6 is sample 3, and 3 % 2 picks the right level; in mono the
        // index is 0 throughout.
        std::uint32_t level = levels[(offset / sample_bytes) % format.channels % 2];
        if (format.bits == 8) {
            // Eight bit samples are unsigned with silence at 128. At level 0x8000 a byte of 228 is
            // 100 above silence, is scaled to 50 and stored as 178.
            int centred = static_cast<int>(data[offset]) - 128;
            data[offset] = static_cast<BYTE>(centred * static_cast<int>(level) / 0xFFFF + 128);
        } else {
            auto sample = static_cast<std::int16_t>(data[offset] | data[offset + 1] << 8);
            // The product just fits 32 bits: -32768 * 65535 is -2147450880.
            auto scaled = static_cast<std::uint16_t>(sample * static_cast<std::int32_t>(level) / 0xFFFF);
            data[offset] = static_cast<BYTE>(scaled & 0xFF);
            data[offset + 1] = static_cast<BYTE>(scaled >> 8);
        }
    }
}

void PlayOnHost(ce::HostSound& output, ce::WaveFile& file)
{
    // Read once, so a change of volume takes effect with the next sound.
    DWORD volume = ce::WaveOutDevice::Volume();
    std::vector<BYTE> block(kBlockBytes);
    while (std::size_t size = file.Read(block.data(), block.size())) {
        ApplyVolume(block.data(), size, file.format(), volume);
        output.Write(block.data(), size);
    }
    output.Drain();
}

BOOL Fail(ce::DeviceTrace::Entry& entry, DWORD error)
{
    entry.Result(false, error).Write();
    // Set after the trace is written, so that writing it cannot replace the error the caller sees.
    SetLastError(error);
    return FALSE;
}

}

BOOL PlaySoundW(LPCWSTR sound, HMODULE, DWORD flags)
{
    ce::DeviceTrace::Entry entry(kTraceName, "play_sound");
    entry.Text("path", sound ? ce::Utf8FromWide(sound) : std::string()).Hex("flags", flags);
    if (!sound) {
        entry.Result(true, 0).Write();
        return TRUE;
    }
    if ((flags & ~kSupportedFlags) != 0)
        return Fail(entry, ERROR_NOT_SUPPORTED);

    ce::ResolvedPath resolved;
    if (!ce::ResolvePath(sound, resolved))
        return Fail(entry, GetLastError());
    if (!resolved.exists)
        return Fail(entry, resolved.MissingError());
    if (resolved.IsDirectory())
        return Fail(entry, ERROR_ACCESS_DENIED);

    ce::WaveFile file;
    if (DWORD error = file.Open(resolved.host); error != ERROR_SUCCESS)
        return Fail(entry, error);
    DWORD duration = file.DurationMs();
    entry.Number("duration_ms", duration);

    if (std::unique_ptr<ce::HostSound> output = ce::HostSound::Open(file.format())) {
        entry.Text("output", "host").Result(true, 0).Write();
        PlayOnHost(*output, file);
        return TRUE;
    }
    // The end is fixed before the start is recorded, so whoever sees the
    // record and moves the clock on moves it past the end.
    ce::Clock& clock = ce::Clock::Instance();
    std::uint64_t end = clock.Now() + duration;
    entry.Text("output", "clock").Result(true, 0).Write();
    clock.SleepUntil(end);
    return TRUE;
}

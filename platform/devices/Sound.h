#pragma once

// PlaySound on the terminal's one audio device.

#include "platform/core/Win32Types.h"

constexpr DWORD SND_SYNC = 0x00000000;
constexpr DWORD SND_ASYNC = 0x00000001;
constexpr DWORD SND_NODEFAULT = 0x00000002;
constexpr DWORD SND_MEMORY = 0x00000004;
constexpr DWORD SND_LOOP = 0x00000008;
constexpr DWORD SND_NOSTOP = 0x00000010;
constexpr DWORD SND_PURGE = 0x00000040;
constexpr DWORD SND_NOWAIT = 0x00002000;
constexpr DWORD SND_ALIAS = 0x00010000;
constexpr DWORD SND_FILENAME = 0x00020000;
constexpr DWORD SND_RESOURCE = 0x00040004;

// Plays a WAV file named by its CE path and returns when it has been heard:
// on the host's sound output when there is one (at the audio device's
// volume), otherwise after the sound's duration on the device clock. FALSE
// for a file that is missing or no whole PCM WAV file; the terminal has no
// default sound to play instead. Only synchronous playing of files is
// offered (flags 0, SND_FILENAME, SND_NODEFAULT, SND_NOSTOP, SND_NOWAIT);
// other flags give FALSE and ERROR_NOT_SUPPORTED. A null name has nothing to
// stop and gives TRUE. Every call is recorded in the device trace with the
// path and how it was played, when the sound starts.
BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags);

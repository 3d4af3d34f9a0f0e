#pragma once

// Wave-output volume of the terminal's one audio device (device 0).

#include "platform/core/Win32Types.h"

#include <memory>

using HWAVEOUT = struct HWAVEOUT__*;
using MMRESULT = UINT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

// The volume word holds the left channel in its low 16 bits and the right
// channel in its high 16 bits. As on CE, the device may be named by its
// number (0) in place of an open handle.
MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);
MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume);

namespace ce {

class AlsaMixer;

// The simulated audio device: its volume word in ROOT/.device/wave.volume
// (full volume on a new terminal) and a switch in ROOT/.device/wave.refuse
// that makes it refuse volume changes, as a faulty codec would. On a unit
// whose profile names a mixer element, the volume moves that element too
// and is read back from it (AlsaMixer says how levels map onto it).
class WaveOutDevice {
public:
    static void Bind(std::shared_ptr<AlsaMixer> mixer);
    static std::shared_ptr<AlsaMixer> Mixer();

    // The volume word of level 0 to 10: each channel byte 25 x level, and
    // 255 for level 10.
    static DWORD WordOfLevel(int level);

    static DWORD Volume();
    static bool SetVolume(DWORD volume);

    static bool Refuses();
    static void SetRefuse(bool refuse);

    static constexpr DWORD kFactoryVolume = 0xFFFFFFFF;
};

}

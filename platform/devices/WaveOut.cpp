/*
 * Sets and reads the wave output volume, kept in a stored device value and, when a mixer is bound,
 * in the mixer as well. A set goes through the refuse switch, the mixer and the stored word in
 * that order and stops at the first failure; a get asks the bound mixer, or takes the stored word
 * when there is none. Both calls trace their result on success and on failure.
 */
#include "platform/devices/WaveOut.h"

#include "platform/core/LastError.h"
#include "platform/devices/AlsaMixer.h"
#include "platform/devices/DeviceTrace.h"
#include "platform/devices/DeviceValue.h"
#include "platform/devices/ProblemReport.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr const char* kTraceName = "waveout0";

ce::DeviceValue VolumeValue()
{
    return ce::DeviceValue("wave.volume", ce::WaveOutDevice::kFactoryVolume, ce::DeviceValue::Format::Hex);
}

ce::DeviceValue RefuseValue()
{
    return ce::DeviceValue("wave.refuse", 0);
}

struct BoundMixer {
    std::mutex mutex;
    std::shared_ptr<ce::AlsaMixer> mixer;
};

BoundMixer& Bound()
{
    // Allocated once and never freed, so a thread still running at exit finds the mutex and the
    // mixer alive.
    static BoundMixer& bound = *new BoundMixer;
    return bound;
}

ce::ProblemReport& MixerReport()
{
    static ce::ProblemReport& report = *new ce::ProblemReport("wave output:");
    return report;
}

// Moves the bound mixer, if any, to the level of `volume`.
bool MoveMixer(DWORD volume, ce::DeviceTrace::Entry& entry)
{
    // This copy of the pointer keeps the mixer alive through the call, even if Bind replaces it
    // meanwhile.
    std::shared_ptr<ce::AlsaMixer> mixer = ce::WaveOutDevice::Mixer();
    if (!mixer)
        return true;
    std::string problem;
    if (mixer->SetLevel(ce::AlsaMixer::LevelOfWord(volume), problem)) {
        MixerReport().Worked();
        return true;
    }
    entry.Text("problem", problem);
    MixerReport().Failed(problem);
    return false;
}

// Device 0, by number or as the null handle.
bool IsDeviceZero(HWAVEOUT device)
{
    return device == nullptr;
}

}

MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume)
{
    ce::DeviceTrace::Entry entry(kTraceName, "set_volume");
    entry.Hex("volume", volume);
    MMRESULT result = MMSYSERR_NOERROR;
    // A refusal moves nothing, and a failing mixer leaves the stored word as it was. When the
    // stored word cannot be written, the call fails although the mixer has already moved.
    if (!IsDeviceZero(device))
        result = MMSYSERR_INVALHANDLE;
    else if (ce::WaveOutDevice::Refuses() || !MoveMixer(volume, entry) || !ce::WaveOutDevice::SetVolume(volume))
        result = MMSYSERR_ERROR;
    entry.Number("result", result).Write();
    return result;
}

MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume)
{
    ce::DeviceTrace::Entry entry(kTraceName, "get_volume");
    MMRESULT result = MMSYSERR_NOERROR;
    if (!IsDeviceZero(device))
        result = MMSYSERR_INVALHANDLE;
    else if (!volume)
        result = MMSYSERR_INVALPARAM;
    else if (std::shared_ptr<ce::AlsaMixer> mixer = ce::WaveOutDevice::Mixer()) {
        std::string problem;
        // The word is rebuilt from the mixer's level, so it can differ from the word last set:
        // level 5 reads back as 0x7D7D7D7D.
        if (std::optional<int> level = mixer->Level(problem)) {
            *volume = ce::WaveOutDevice::WordOfLevel(*level);
            MixerReport().Worked();
        } else {
            entry.Text("problem", problem);
            MixerReport().Failed(problem);
            result = MMSYSERR_ERROR;
        }
    } else {
        *volume = ce::WaveOutDevice::Volume();
    }
    // On failure `volume` may be null or not filled in, so it is read only after success.
    if (result == MMSYSERR_NOERROR)
        entry.Hex("volume", *volume);
    entry.Number("result", result).Write();
    return result;
}

namespace ce {

void WaveOutDevice::Bind(std::shared_ptr<AlsaMixer> mixer)
{
    BoundMixer& bound = Bound();
    std::lock_guard lock(bound.mutex);
    bound.mixer = std::move(mixer);
}

std::shared_ptr<AlsaMixer> WaveOutDevice::Mixer()
{
    // Null when nothing is bound. The lock covers just the copying of the pointer, not the
    // caller's use of the mixer.
    BoundMixer& bound = Bound();
    std::lock_guard lock(bound.mutex);
    return bound.mixer;
}

DWORD WaveOutDevice::WordOfLevel(int level)
{
    // Level 3 gives byte 75 (0x4B), which the multiplication repeats in all four bytes:
    // 0x4B4B4B4B, the same for both channels. Levels below 0 count as 0; level 10 would come to
    // 250, so full volume is set apart.
    DWORD byte = level >= 10 ? 255 : static_cast<DWORD>(std::max(level, 0) * 25);
    return byte * 0x01010101u;
}

DWORD WaveOutDevice::Volume()
{
    return VolumeValue().Read();
}

bool WaveOutDevice::SetVolume(DWORD volume)
{
    return VolumeValue().Write(volume);
}

bool WaveOutDevice::Refuses()
{
    return RefuseValue().Read() != 0;
}

void WaveOutDevice::SetRefuse(bool refuse)
{
    RefuseValue().Write(refuse ? 1 : 0);
}

}

#include "platform/devices/WaveOut.h"

#include "platform/core/LastError.h"
#include "platform/devices/DeviceTrace.h"
#include "platform/devices/DeviceValue.h"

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
    if (!IsDeviceZero(device))
        result = MMSYSERR_INVALHANDLE;
    else if (ce::WaveOutDevice::Refuses() || !ce::WaveOutDevice::SetVolume(volume))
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
    else
        *volume = ce::WaveOutDevice::Volume();
    if (result == MMSYSERR_NOERROR)
        entry.Hex("volume", *volume);
    entry.Number("result", result).Write();
    return result;
}

namespace ce {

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

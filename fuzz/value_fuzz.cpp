// Device value files of any bytes, as another program can leave them: a
// value reads as a number or as its default, a value written reads back
// the same, and the drivers that keep their state in such files (the
// backlight, the wave output's volume and its refusal) answer either way.

#include "FuzzRoot.h"
#include "platform/devices/DeviceValue.h"
#include "platform/devices/TerminalDevices.h"
#include "platform/devices/TerminalIoctl.h"
#include "platform/devices/WaveOut.h"
#include "platform/files/FileApi.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr DWORD kDefault = 0x5A5A5A5A;

void CheckValue(const fuzzing::FuzzRoot& root, std::string_view content, ce::DeviceValue::Format format)
{
    ce::DeviceValue value("fuzz.value", kDefault, format);
    root.Put(".device/fuzz.value", content);
    DWORD read = value.Read();
    if (!value.Write(read) || value.Read() != read)
        std::abort();
}

void AskTheDrivers()
{
    DWORD volume = 0;
    if (waveOutGetVolume(nullptr, &volume) != MMSYSERR_NOERROR)
        std::abort();
    waveOutSetVolume(nullptr, volume);

    HANDLE backlight = CreateFileW(u"BKL1:", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (backlight == INVALID_HANDLE_VALUE)
        std::abort();
    BYTE level = 0;
    DWORD returned = 0;
    if (!DeviceIoControl(backlight, IOCTL_BKL_GET_LEVEL, nullptr, 0, &level, 1, &returned, nullptr) || returned != 1)
        std::abort();
    CloseHandle(backlight);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool installed = [] {
        ce::TerminalDevices::Install();
        return true;
    }();
    (void)installed;
    const fuzzing::FuzzRoot& root = fuzzing::FuzzRoot::Get();
    root.ForgetLogs();
    std::string_view content(reinterpret_cast<const char*>(data), size);

    CheckValue(root, content, ce::DeviceValue::Format::Decimal);
    CheckValue(root, content, ce::DeviceValue::Format::Hex);

    for (const char* name : { ".device/wave.volume", ".device/wave.refuse", ".device/backlight" })
        root.Put(name, content);
    AskTheDrivers();
    return 0;
}

/*
 * Tests the volume calls of the wave output, with the null handle standing for device zero. The
 * volume lives in a file on the device's disk, so the tests set it through the calls and look at
 * the file, or change the file and ask the calls. A file that cannot be taken as a value has to
 * read as full volume, and a refused call has to leave the stored volume alone.
 */
#include "platform/devices/WaveOut.h"
#include "DeviceTraceReader.h"
#include "support/TempDevice.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

using testing_support::TempDevice;
using testing_support::TraceOf;

class WaveOut : public ::testing::Test {
protected:
    TempDevice m_device;
};

TEST_F(WaveOut, DeviceZeroKeepsItsVolumeWordOnDisk)
{
    DWORD volume = 0;
    ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
    // The low word is the left channel and the high word the right, so this is 0xFFFF, full, on
    // both.
    EXPECT_EQ(volume, 0xFFFFFFFFu) << "a new terminal plays at full volume";

    ASSERT_EQ(waveOutSetVolume(nullptr, 0x7D7D7D7D), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0x7D7D7D7Du);
    EXPECT_EQ(m_device.ReadFile(".device/wave.volume"), "0x7d7d7d7d\n");

    // Another process (termctl wave) changes it.
    m_device.WriteFile(".device/wave.volume", "0x19191919\n");
    ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0x19191919u);
}

TEST_F(WaveOut, AVolumeFileThatIsAFifoOrHugeReadsAsTheFactoryVolumeWithoutBlocking)
{
    m_device.MakeFolder(".device");
    // Opening a FIFO for reading normally waits for a writer, and there is none here: a driver
    // that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(m_device.Host(".device/wave.volume").c_str(), 0644), 0);
    DWORD volume = 0;
    ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0xFFFFFFFFu);

    // The FIFO has to go first, or the write below would go into it and not into a regular file.
    std::filesystem::remove(m_device.Host(".device/wave.volume"));
    // As a number this would be 1; it is the length of the line that rules it out.
    m_device.WriteFile(".device/wave.volume", std::string(100, '0') + "1\n");
    ASSERT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0xFFFFFFFFu) << "no line of a hundred digits is a value";

    ASSERT_EQ(waveOutSetVolume(nullptr, 0x32323232), MMSYSERR_NOERROR);
    EXPECT_EQ(ce::WaveOutDevice::Volume(), 0x32323232u);
}

TEST_F(WaveOut, ARefusingDeviceKeepsItsVolume)
{
    ASSERT_EQ(waveOutSetVolume(nullptr, 0x32323232), MMSYSERR_NOERROR);
    // The switch is static and outlives the test. The checks up to its reset are EXPECT and not
    // ASSERT, so a failed one does not leave the device refusing for later tests.
    ce::WaveOutDevice::SetRefuse(true);
    EXPECT_EQ(waveOutSetVolume(nullptr, 0xFFFFFFFF), MMSYSERR_ERROR);
    EXPECT_EQ(ce::WaveOutDevice::Volume(), 0x32323232u);
    ce::WaveOutDevice::SetRefuse(false);
    EXPECT_EQ(waveOutSetVolume(nullptr, 0xFFFFFFFF), MMSYSERR_NOERROR);
    EXPECT_EQ(ce::WaveOutDevice::Volume(), 0xFFFFFFFFu);

    std::vector<std::string> sets = TraceOf("waveout0", "set_volume");
    // The refused set is traced as well, between the two that took; its result of 1 is
    // MMSYSERR_ERROR.
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_NE(sets[1].find("\"volume\":\"0xffffffff\",\"result\":1"), std::string::npos) << sets[1];
}

TEST_F(WaveOut, BadArgumentsAreRefused)
{
    HWAVEOUT other = reinterpret_cast<HWAVEOUT>(0x40);
    DWORD volume = 0;
    EXPECT_EQ(waveOutSetVolume(other, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutGetVolume(other, &volume), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutGetVolume(nullptr, nullptr), MMSYSERR_INVALPARAM);
    // The set with the wrong handle asked for 0, so full volume shows that it did not reach device
    // zero.
    EXPECT_EQ(ce::WaveOutDevice::Volume(), 0xFFFFFFFFu);
}

}

/*
 * Drives the waveOut volume calls through an ALSA mixer element and measures the effect at a
 * PulseAudio null sink. A set call goes from WaveOutDevice through the bound mixer to the sink,
 * and a get call reports what the sink holds now. The binding is static, so each test has to clear
 * it when done.
 */
#include "NullSinkServer.h"

#include "platform/devices/AlsaMixer.h"
#include "platform/devices/WaveOut.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using ce::AlsaMixer;
using ce::WaveOutDevice;
using testing_support::NullSinkServer;

// The wave output bound to the "Master" element of ALSA's "pulse" mixer,
// in front of a sound server with a null sink: what the unit's loudspeaker
// would play is measured at the sink.
class AlsaMixerTest : public ::testing::Test {
protected:
    // When the server is not installed the test body is skipped with m_server still null; TearDown
    // runs all the same and touches only the binding.
    void SetUp() override
    {
        if (!NullSinkServer::Installed())
            GTEST_SKIP() << "no PulseAudio server on this machine (scripts/setup installs it)";
        m_server = std::make_unique<NullSinkServer>();
        WaveOutDevice::Bind(std::make_shared<AlsaMixer>("pulse", "Master"));
    }
    void TearDown() override { WaveOutDevice::Bind(nullptr); }

    static DWORD Read()
    {
        // A start value other than 0 exposes a call that reports success without writing, which at
        // level 0 would otherwise look right.
        DWORD word = 0xDEADBEEF;
        EXPECT_EQ(waveOutGetVolume(nullptr, &word), MMSYSERR_NOERROR);
        return word;
    }

    testing_support::TempDevice m_device;
    std::unique_ptr<NullSinkServer> m_server;
};

TEST_F(AlsaMixerTest, EachLevelMovesTheSinkAcrossItsRangeAndReadsBack)
{
    for (int level = 10; level >= 0; --level) {
        DWORD word = WaveOutDevice::WordOfLevel(level);
        ASSERT_EQ(waveOutSetVolume(nullptr, word), MMSYSERR_NOERROR) << level;
        EXPECT_EQ(Read(), word) << level;
        EXPECT_EQ(m_server->SinkMuted(), level == 0) << level;
        if (level > 0) {
            // 65536 is PulseAudio's full volume, and the added 5 rounds to the nearest step: level
            // 3 gives 196613 / 10 = 19661.
            long expected = (65536L * level + 5) / 10;
            EXPECT_NEAR(m_server->SinkVolume(), expected, 1) << level;
        }
    }
    EXPECT_EQ(WaveOutDevice::Volume(), 0u) << "the simulated word follows";
    ASSERT_EQ(waveOutSetVolume(nullptr, WaveOutDevice::WordOfLevel(3)), MMSYSERR_NOERROR);
    EXPECT_FALSE(m_server->SinkMuted()) << "any level above 0 turns the sound on again";
}

TEST_F(AlsaMixerTest, AChangeMadeByAnotherMixerIsWhatTheNextReadingReports)
{
    ASSERT_EQ(waveOutSetVolume(nullptr, WaveOutDevice::WordOfLevel(2)), MMSYSERR_NOERROR);
    ASSERT_TRUE(m_server->SetSinkVolume(52429)); // 80%
    EXPECT_EQ(Read(), WaveOutDevice::WordOfLevel(8));
    // 29000 / 65536 is 0.4425, or 4.4 levels, so the reading is 4.
    ASSERT_TRUE(m_server->SetSinkVolume(29000)); // 44%: the nearest level
    EXPECT_EQ(Read(), WaveOutDevice::WordOfLevel(4));
    // Muting leaves the sink's volume at 29000, so the 0 has to come from the mute switch.
    m_server->Pactl("set-sink-mute terminal 1");
    EXPECT_EQ(Read(), 0u) << "muted reads as level 0";
}

TEST_F(AlsaMixerTest, AWordBetweenLevelsTakesTheNearestAndTheTestSwitchStillRefuses)
{
    // Both 16-bit halves hold 0x8000, half of the full range, which is level 5.
    ASSERT_EQ(waveOutSetVolume(nullptr, 0x80008000), MMSYSERR_NOERROR); // half
    EXPECT_EQ(Read(), WaveOutDevice::WordOfLevel(5));
    WaveOutDevice::SetRefuse(true);
    EXPECT_EQ(waveOutSetVolume(nullptr, WaveOutDevice::WordOfLevel(9)), MMSYSERR_ERROR);
    WaveOutDevice::SetRefuse(false);
    EXPECT_EQ(Read(), WaveOutDevice::WordOfLevel(5)) << "a refused change moves nothing";
}

TEST(AlsaMixerBinding, AMixerOrElementThatIsNotThereFailsTheCallAndSaysSoOnce)
{
    testing_support::TempDevice device;
    struct Case {
        const char* mixer;
        const char* element;
        const char* state;
    };
    // The second row expects only the start of the message, so any failing step that begins with
    // "cannot" will do.
    const Case cases[] = {
        { "hw:77", "Master", "missing (cannot attach the mixer device \"hw:77\"" },
        { "null", "Master", "missing (cannot" },
    };
    for (const Case& c : cases) {
        auto mixer = std::make_shared<AlsaMixer>(c.mixer, c.element);
        std::string state;
        EXPECT_FALSE(mixer->Check(state));
        EXPECT_NE(state.find(c.state), std::string::npos) << state;
        WaveOutDevice::Bind(mixer);
        EXPECT_EQ(waveOutSetVolume(nullptr, WaveOutDevice::WordOfLevel(4)), MMSYSERR_ERROR) << c.mixer;
        EXPECT_EQ(waveOutSetVolume(nullptr, WaveOutDevice::WordOfLevel(5)), MMSYSERR_ERROR) << c.mixer;
        DWORD word = 0;
        EXPECT_EQ(waveOutGetVolume(nullptr, &word), MMSYSERR_ERROR) << c.mixer;
    }
    // There is no fixture to unbind the last mixer here.
    WaveOutDevice::Bind(nullptr);
    std::string log = device.DebugLog();
    std::string line = "wave output: cannot attach the mixer device \"hw:77\"";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // Searching again from one character past the first hit finds a second copy if there is one,
    // though three calls failed on that mixer.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "said once: " << log;
}

}

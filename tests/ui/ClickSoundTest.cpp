/*
 * Taps the volume button on the home screen and reads the device trace to see which click sounds
 * were started, and that the tap still did its work. The fixture opens the screen at volume 4 and
 * only then stops the device clock. The trace is polled in real time, because the sounds start on
 * another thread. On the way out, device time moves on before the clock is let run again.
 */
#include "../platform/devices/DeviceTraceReader.h"
#include "ScreenFixture.h"

#include "platform/core/Clock.h"
#include "settings/DeviceSettings.h"

#include <chrono>
#include <thread>

using launcher::settings::DeviceSettings;

namespace {

using testing_support::ScreenTest;
using testing_support::TraceOf;

constexpr const char* kClickFile = "ResidentFlash/Quilmet/Launcher/res/Sound/CALL_55.WAV";
constexpr unsigned kClickMs = 500;

// Appends the low bytes of value, lowest first, as WAV headers need: 8000 is 0x1F40, so four bytes
// come out as 40 1F 00 00.
void Put(std::string& out, unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Half a second of silence, 8 kHz, 8-bit mono.
std::string ClickWave()
{
    // 8000 * 500 / 1000 gives 4000 one-byte samples, so the RIFF size below is 4036.
    const unsigned samples = 8000 * kClickMs / 1000;
    std::string wave = "RIFF";
    Put(wave, 36 + samples, 4);
    wave += "WAVEfmt ";
    Put(wave, 16, 4);
    Put(wave, 1, 2);
    Put(wave, 1, 2);
    Put(wave, 8000, 4);
    Put(wave, 8000, 4);
    Put(wave, 1, 2);
    Put(wave, 8, 2);
    wave += "data";
    Put(wave, samples, 4);
    // Unsigned 8-bit samples rest at 0x80, not at zero.
    wave += std::string(samples, '\x80');
    return wave;
}

std::vector<std::string> ClickSoundsStarted(std::size_t wanted)
{
    // Gives up after 5000 sleeps of at least 1 ms and returns what there is, so the caller must
    // check the size.
    for (int i = 0; i < 5000 && TraceOf("waveout0", "play_sound").size() < wanted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return TraceOf("waveout0", "play_sound");
}

// Device time stands still: a click that waited for its sound would never
// come back.
class ClickSound : public ScreenTest {
protected:
    ClickSound()
    {
        LoadItems({});
        SetVolume(4);
        OpenHome();
        ce::Clock::Instance().SetManual(true);
    }
    ~ClickSound() override
    {
        // Lets the sounds end before the device goes.
        ce::Clock::Instance().Advance(kClickMs);
        ce::Clock::Instance().SetManual(false);
    }
};

TEST_F(ClickSound, EveryCompleteTapPlaysItOnAThreadOfItsOwnWhileTheTapGoesOn)
{
    m_device.WriteFile(kClickFile, ClickWave());
    Tap(700, 440);
    EXPECT_EQ(DeviceSettings::Instance().GetVolume(), 0u) << "the volume button did its work";
    Tap(700, 440);
    EXPECT_EQ(DeviceSettings::Instance().GetVolume(), 4u);
    // A press released elsewhere is no complete tap and must not add a third sound.
    Press(700, 440);
    Release(10, 10);
    std::vector<std::string> played = ClickSoundsStarted(2);
    ASSERT_EQ(played.size(), 2u) << "one sound for each complete tap, at once";
    for (const std::string& line : played) {
        EXPECT_NE(line.find(R"(ResidentFlash\\Quilmet\\Launcher\\res\\Sound\\CALL_55.WAV)"), std::string::npos) << line;
        EXPECT_NE(line.find(R"("flags":"0x00000000")"), std::string::npos) << line;
    }
}

TEST_F(ClickSound, AMissingSoundLeavesTheTapAlone)
{
    // No WAV file was written, yet the attempt to play it is still traced.
    Tap(700, 440);
    EXPECT_EQ(DeviceSettings::Instance().GetVolume(), 0u);
    EXPECT_EQ(ClickSoundsStarted(1).size(), 1u);
}

}

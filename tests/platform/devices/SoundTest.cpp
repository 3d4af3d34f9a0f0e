/*
 * Checks PlaySoundW and the probe for host sound against temporary folders, judging a play request
 * by its return value, its last error and the line it leaves in the "waveout0" trace. Wave builds
 * the sound files byte by byte, so a test can bend one field and keep the rest well formed. The
 * fixture picks a host device before the test body and gives the former one back afterwards,
 * because that setting belongs to the whole process. Timing is tested on a manual clock, which has
 * to be stopped before the sounds start and released after they have ended.
 */
#include "platform/devices/Sound.h"
#include "DeviceTraceReader.h"
#include "platform/core/Clock.h"
#include "platform/devices/HostSound.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using testing_support::TraceOf;

// The same file in two spellings: this one is the device path handed to PlaySoundW, the next is
// the path below the device root under which the test writes it.
constexpr const WCHAR* kClickSound = u"ResidentFlash\\Quilmet\\Launcher\\res\\Sound\\CALL_55.WAV";
constexpr const char* kClickFile = "ResidentFlash/Quilmet/Launcher/res/Sound/CALL_55.WAV";

// RIFF numbers are stored low byte first: 8000 is 0x1F40 and becomes the bytes 40 1F.
void Put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Writes the low half before the high half, so the four bytes are little-endian too: 16000 is
// 0x3E80 and becomes 80 3E 00 00.
void Put32(std::string& out, unsigned value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The defaults describe 16-bit mono PCM that lasts 250 ms: 2000 frames at 8000 frames a second.
// Tests rely on that length, so a changed default changes the durations they expect in the trace.
struct WaveShape {
    unsigned channels { 1 };
    unsigned rate { 8000 };
    unsigned bits { 16 };
    unsigned frames { 2000 };
    unsigned encoding { 1 };
    // Bytes of sound data actually in the file, when fewer than promised.
    std::optional<unsigned> kept {};
};

// A RIFF WAVE file with a list chunk before the data, as editors write them.
std::string Wave(const WaveShape& shape)
{
    // Bytes in one frame over both channels: 1 * 16 / 8 = 2 for the defaults, and also 2 for
    // stereo of 8 bits.
    unsigned block = shape.channels * shape.bits / 8;
    unsigned data_size = shape.frames * block;
    std::string body = "WAVE";
    body += "fmt ";
    // The format chunk holds the six fields that follow: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
    Put32(body, 16);
    Put16(body, shape.encoding);
    Put16(body, shape.channels);
    Put32(body, shape.rate);
    Put32(body, shape.rate * block);
    Put16(body, block);
    Put16(body, shape.bits);
    body += "LIST";
    // The odd size is deliberate work for the parser. RIFF pads a chunk to an even length without
    // counting the pad byte, so a reader that skips just 3 bytes lands on the zero and misses the
    // "data" tag.
    Put32(body, 3);
    body += std::string("abc") + '\0';
    body += "data";
    // The header states the full size even when fewer bytes are kept; this mismatch is what makes
    // a file truncated.
    Put32(body, data_size);
    body += std::string(shape.kept.value_or(data_size), '\x10');
    std::string file = "RIFF";
    // The RIFF size counts what follows the size field, "WAVE" included, so it can be written once
    // the body is complete. It is taken from the bytes present, so in a truncated file it is the
    // data chunk's size that overshoots.
    Put32(file, static_cast<unsigned>(body.size()));
    return file + body;
}

class PlaySound : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept for TearDown, so that a test which names a device of its own does not decide how
        // later tests play.
        m_host_device = ce::HostSound::Device();
        ce::HostSound::SetDevice("");
    }
    void TearDown() override { ce::HostSound::SetDevice(m_host_device); }

    testing_support::TempDevice m_device;
    std::string m_host_device;
};

// PlaySoundW blocks until its sound is over, so each call gets a thread and the test's own thread
// moves the clock. The two files differ in shape but not in length: 2000 / 8000 and 1000 / 4000
// are both 250 ms.
TEST_F(PlaySound, WithoutSoundOutputASoundTakesItsDurationOnTheDeviceClock)
{
    m_device.WriteFile(kClickFile, Wave({}));
    m_device.WriteFile("kaTrip/Stereo.wav", Wave({ .channels = 2, .rate = 4000, .bits = 8, .frames = 1000 }));
    ce::Clock& clock = ce::Clock::Instance();
    // Must come before the threads start, or a sound could run out in real time.
    clock.SetManual(true);
    // Two at once, as two quick taps play two clicks.
    std::atomic<int> finished { 0 };
    std::atomic<BOOL> results[2] { FALSE, FALSE };
    std::thread first([&] {
        results[0] = PlaySoundW(kClickSound, nullptr, 0);
        ++finished;
    });
    std::thread second([&] {
        results[1] = PlaySoundW(u"\\kaTrip\\stereo.WAV", nullptr, SND_FILENAME | SND_NODEFAULT);
        ++finished;
    });
    // Both sounds must have begun before the clock moves: one that started after the Advance calls
    // would wait for time that does not come, and its join would hang. The trace tells that they
    // have begun, since a call writes its line before its sound ends. The wait gives up after 5000
    // rounds of at least a millisecond.
    for (int i = 0; i < 5000 && TraceOf("waveout0", "play_sound").size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    clock.Advance(249);
    // Real time for a thread that ended too early to count itself; without the pause the check
    // could pass just because that thread had not run yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(finished, 0) << "both sounds last 250 ms";
    clock.Advance(1);
    first.join();
    second.join();
    // Only after both joins, so that it is the last millisecond of manual time and not real time
    // that ends the sounds.
    clock.SetManual(false);
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    std::vector<std::string> trace = TraceOf("waveout0", "play_sound");
    ASSERT_EQ(trace.size(), 2u);
    // The threads may reach the trace in either order, so both lines are held to the same text and
    // neither is tied to a file.
    for (const std::string& line : trace)
        EXPECT_NE(line.find("\"duration_ms\":250,\"output\":\"clock\",\"ok\":true"), std::string::npos) << line;
}

TEST_F(PlaySound, MissingAndMalformedFilesAreRefusedAndTraced)
{
    m_device.WriteFile("Sound/Good.wav", Wave({}));
    m_device.WriteFile("Sound/Silent.wav", Wave({ .frames = 0 }));
    // The data chunk promises 2000 * 2 = 4000 bytes and the file holds 1000 of them.
    m_device.WriteFile("Sound/Truncated.wav", Wave({ .kept = 1000 }));
    m_device.WriteFile("Sound/Text.wav", "this is no sound\n");
    m_device.WriteFile("Sound/Empty.wav", "");
    m_device.WriteFile("Sound/Adpcm.wav", Wave({ .bits = 4, .encoding = 2 }));
    m_device.WriteFile("Sound/Deep.wav", Wave({ .bits = 24 }));
    m_device.MakeFolder("Sound/Folder.wav");

    struct Case {
        const WCHAR* path;
        DWORD flags;
        BOOL result;
        DWORD error;
    };
    // A null path and a sound of no frames succeed. The two flag cases use the well-formed file,
    // so the flag alone accounts for the refusal.
    const Case cases[] = {
        { u"\\Sound\\Silent.wav", 0, TRUE, 0 },
        { nullptr, 0, TRUE, 0 },
        { u"\\Sound\\Missing.wav", 0, FALSE, ERROR_FILE_NOT_FOUND },
        { u"\\Nowhere\\Good.wav", 0, FALSE, ERROR_PATH_NOT_FOUND },
        { u"\\Sound\\Truncated.wav", 0, FALSE, ERROR_BAD_FORMAT },
        { u"\\Sound\\Text.wav", 0, FALSE, ERROR_BAD_FORMAT },
        { u"\\Sound\\Empty.wav", 0, FALSE, ERROR_BAD_FORMAT },
        { u"\\Sound\\Adpcm.wav", 0, FALSE, ERROR_BAD_FORMAT },
        { u"\\Sound\\Deep.wav", 0, FALSE, ERROR_BAD_FORMAT },
        { u"\\Sound\\Folder.wav", 0, FALSE, ERROR_ACCESS_DENIED },
        { u"\\Sound\\Good.wav", SND_ASYNC, FALSE, ERROR_NOT_SUPPORTED },
        { u"\\Sound\\Good.wav", SND_LOOP, FALSE, ERROR_NOT_SUPPORTED },
    };
    for (const Case& c : cases) {
        std::string path = c.path ? ce::Utf8FromWide(c.path) : "(null)";
        SCOPED_TRACE(path);
        // Clears the error of the case before, which could otherwise pass for this one's.
        SetLastError(0);
        EXPECT_EQ(PlaySoundW(c.path, nullptr, c.flags), c.result);
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        // The trace grows with the loop, so the line of this call is the last one.
        std::vector<std::string> trace = TraceOf("waveout0", "play_sound");
        ASSERT_FALSE(trace.empty());
        std::string outcome = c.result ? "\"ok\":true" : "\"ok\":false,\"error\":" + std::to_string(c.error);
        EXPECT_NE(trace.back().find(outcome), std::string::npos) << trace.back();
        if (c.path) {
            std::string traced_path;
            // The trace is JSON, where a backslash is written twice: \Sound\Text.wav appears as
            // \\Sound\\Text.wav.
            for (char ch : path)
                traced_path += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
            EXPECT_NE(trace.back().find("\"path\":\"" + traced_path + "\""), std::string::npos) << trace.back();
        }
    }
}

TEST_F(PlaySound, PlaysOnTheHostsSoundOutputWhenThereIsOne)
{
    // ALSA's null device takes the sound as a sound card would.
    ce::HostSound::SetDevice("null");
    m_device.WriteFile(kClickFile, Wave({}));
    EXPECT_TRUE(PlaySoundW(kClickSound, nullptr, 0));
    std::vector<std::string> trace = TraceOf("waveout0", "play_sound");
    ASSERT_EQ(trace.size(), 1u);
    // The duration still comes from the file, 250 ms as on the clock; what differs is the output
    // named.
    EXPECT_NE(trace[0].find("\"duration_ms\":250,\"output\":\"host\",\"ok\":true"), std::string::npos) << trace[0];
}

// Whether a host can play sound at all is told by what it offers, before
// libasound is loaded.
TEST(HostSound, AHostCanPlayWithAPlaybackDeviceASoundServerOrAConfigurationOfItsOwn)
{
    testing_support::TempDevice scratch;
    struct Case {
        const char* name;
        std::vector<std::string> files; // below the scratch folder
        bool server_named;
        bool can_play;
    };
    // ALSA ends the name of a playback node in p and of a capture node in c, so pcmC0D0p counts
    // and pcmC0D0c does not.
    const Case cases[] = {
        { "nothing at all", {}, false, false },
        { "only a mixer and a capture device", { "snd/controlC0", "snd/pcmC0D0c", "snd/timer" }, false, false },
        { "a playback device", { "snd/controlC0", "snd/pcmC0D0p" }, false, true },
        { "a PulseAudio socket", { "run/pulse/native" }, false, true },
        { "a PipeWire socket", { "run/pipewire-0" }, false, true },
        { "a sound server named", {}, true, true },
        { "an ALSA configuration", { "asoundrc" }, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = scratch.root() / c.name;
        // Both folders exist in every case, even with nothing in them, so the answer hangs on
        // their entries and not on the folders being there.
        std::filesystem::create_directories(folder / "snd");
        std::filesystem::create_directories(folder / "run");
        for (const std::string& file : c.files) {
            std::filesystem::create_directories((folder / file).parent_path());
            // Plain files stand in for device nodes and sockets, so the probe has to go by names
            // and not by the kind of file.
            std::ofstream(folder / file) << "";
        }
        ce::HostSound::Outputs outputs { (folder / "snd").string(), (folder / "run").string(), c.server_named,
            { (folder / "asoundrc").string() } };
        EXPECT_EQ(ce::HostSound::CanPlay(outputs), c.can_play);
    }
}

}

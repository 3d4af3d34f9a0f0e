/*
 * Checks that termctl, run as a separate process, and the device code inside the test program work
 * on the same state. The tests change a value on one side and read it on the other, for the
 * registry, backlight, audio and key events. They share it through the device root that the
 * fixture makes and RunTermctl passes to the child. The remaining tests pin down exit codes, error
 * messages and help texts.
 */
#include "TermctlRun.h"
#include "platform/devices/BacklightDriver.h"
#include "platform/devices/GpioEventQueue.h"
#include "platform/devices/Registry.h"
#include "platform/devices/WaveOut.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

namespace {

class Termctl : public ::testing::Test {
protected:
    testing_support::TempDevice m_device;
};

TEST_F(Termctl, RegistryValuesWrittenOutsideAreSeenInsideAndBack)
{
    TermctlResult set = RunTermctl({ "reg", "set", "HKCU", "ControlPanel\\Volume", "Volume", "--dword", "0xAAAAAAAA" });
    ASSERT_EQ(set.exit_code, 0) << set.err;

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = sizeof(value);
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"Volume", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 0xAAAAAAAAu);

    // The size given below counts the terminating null, as REG_SZ data should: seven characters
    // and the null make 16 bytes. termctl prints the text without the null and adds a newline.
    const char16_t text[] = u"\\kaTrip";
    ASSERT_EQ(
        RegSetValueExW(key, u"User Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)), ERROR_SUCCESS);
    RegCloseKey(key);
    // The root is spelled out here and was shortened to HKCU above; both names must reach the same
    // key.
    TermctlResult get = RunTermctl({ "reg", "get", "HKEY_CURRENT_USER", "ControlPanel\\Volume", "User Dir" });
    EXPECT_EQ(get.exit_code, 0) << get.err;
    EXPECT_EQ(get.out, "\\kaTrip\n");
}

TEST_F(Termctl, BacklightAndAudioStateIsSharedWithTheLauncher)
{
    ASSERT_EQ(RunTermctl({ "backlight", "set", "255" }).exit_code, 0);
    EXPECT_EQ(ce::BacklightDriver::Value(), 255u);
    // The opposite direction: the value is set in this process and read by a new termctl process.
    ce::BacklightDriver::SetValue(8);
    EXPECT_EQ(RunTermctl({ "backlight", "get" }).out, "8\n");

    // The refusal is set by one process and must make the volume call fail in another, until a
    // later command lifts it.
    ASSERT_EQ(RunTermctl({ "wave", "refuse" }).exit_code, 0);
    EXPECT_NE(waveOutSetVolume(nullptr, 0x12341234), MMSYSERR_NOERROR);
    ASSERT_EQ(RunTermctl({ "wave", "accept" }).exit_code, 0);
    EXPECT_EQ(waveOutSetVolume(nullptr, 0x55555555), MMSYSERR_NOERROR);
    EXPECT_EQ(RunTermctl({ "wave", "get" }).out, "0x55555555\n");
}

TEST_F(Termctl, KeysArriveAsAPressAndARelease)
{
    // Without an option a key gives two events, level 0 for the press and then level 1 for the
    // release. With --press only the level 0 event is queued, so three events are expected in all.
    ASSERT_EQ(RunTermctl({ "key", "volup" }).exit_code, 0);
    ASSERT_EQ(RunTermctl({ "key", "rearcam", "--press" }).exit_code, 0);
    DWORD volume_up = ce::GpioEventQueue::KeyBit("volup");
    DWORD camera = ce::GpioEventQueue::KeyBit("rearcam");
    struct Expected {
        DWORD word;
        BYTE level;
    };
    for (Expected expected : { Expected { volume_up, 0 }, Expected { volume_up, 1 }, Expected { camera, 0 } }) {
        auto event = ce::GpioEventQueue::Take();
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(event->word, expected.word);
        EXPECT_EQ(event->level, expected.level);
    }
    // An empty queue here proves that --press added no release of its own.
    EXPECT_FALSE(ce::GpioEventQueue::Take().has_value());
}

TEST_F(Termctl, MistakesEndWithAClearMessageAndACode)
{
    struct Case {
        std::vector<std::string> arguments;
        bool with_root;
        int exit_code;
        std::string message;
    };
    // Exit code 2 marks a wrong command line, and 1 a well-formed request that has nothing to act
    // on or report. The order matters for the modem cases: "no signal yet" must run before the
    // last case, which stores a signal.
    const Case cases[] = {
        { { "nonsense" }, true, 2, "unknown command \"nonsense\"" },
        { { "backlight", "get" }, false, 2, "no device root" },
        { { "key", "horn" }, true, 2, "unknown key \"horn\"" },
        { { "reg", "set", "HKCU", "A", "B" }, true, 2, "give exactly one of --dword, --sz and --hex" },
        { { "reg", "get", "HKXX", "A", "B" }, true, 2, "unknown root \"HKXX\"" },
        { { "reg", "get", "HKCU", "No\\Such\\Key", "B" }, true, 1, "no key \"No\\Such\\Key\"" },
        { { "backlight", "set", "ten" }, true, 2, "is not a number" },
        { { "wave", "get", "extra" }, true, 2, "unexpected argument \"extra\"" },
        { { "modem" }, true, 1, "no signal yet" },
        { { "modem", "--rssi", "-70" }, true, 2, "give --rssi and --ecio together" },
        { { "modem", "--rssi", "strong", "--ecio", "-5" }, true, 2, "--rssi: \"strong\" is not a number" },
        { { "modem", "--rssi", "-70", "--ecio", "-5.5" }, true, 1, "no window is registered with the middleware" },
    };
    for (const Case& c : cases) {
        TermctlResult result = RunTermctl(c.arguments, c.with_root);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.arguments[0] << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    TermctlResult missing = RunTermctl({ "reg", "get", "HKCU", "ControlPanel\\Volume", "Nothing" });
    EXPECT_EQ(missing.exit_code, 1) << "a missing value is an answer, not a failure";
    // The last table entry ended with code 1 because no window was registered, but its -70 and
    // -5.5 were stored all the same and are read back here.
    EXPECT_EQ(RunTermctl({ "modem" }).out, "rssi -70 dBm, ecio -5.5 dB\n") << "a signal nobody was told of is kept";
}

TEST_F(Termctl, EveryCommandExplainsItself)
{
    for (const char* command : { "reg", "backlight", "wave", "key", "modem" }) {
        TermctlResult help = RunTermctl({ command, "--help" });
        EXPECT_EQ(help.exit_code, 0) << command;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // help begins with the usage line.
        EXPECT_EQ(help.out.rfind(std::string("usage: termctl ") + command, 0), 0u) << help.out;
    }
}

}

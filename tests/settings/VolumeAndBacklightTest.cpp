/*
 * Checks how the settings object moves the volume, the saved volume level and the backlight level
 * between the registry, the devices and the nine-byte state file. The tests set up one side, such
 * as a registry value or a driver value, call the settings object, and then read the other side
 * directly. The state file's path comes from the configuration, so the tests that save go through
 * SetStateFilePath first. Releasing the settings object and loading again stands for a restart of
 * the launcher.
 */
#include "DeviceTraceReader.h"
#include "SettingsFixture.h"

#include "platform/devices/BacklightDriver.h"
#include "platform/devices/Registry.h"
#include "platform/devices/TerminalDevices.h"
#include "platform/devices/WaveOut.h"
#include "platform/files/FileFaults.h"
#include "platform/files/StreamDrivers.h"

#include <climits>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>

using launcher::settings::DeviceSettings;

namespace {

using testing_support::SettingsTest;
using testing_support::TraceOf;

// Indexed by level, 0 to 10. Both 16-bit halves are equal, one for each channel. The byte grows by
// 25 per level, so level 4 is 4 * 25 = 100 = 0x64, but level 10 is 0xFF and not 250.
constexpr DWORD kVolumeWords[] = {
    0x00000000,
    0x19191919,
    0x32323232,
    0x4B4B4B4B,
    0x64646464,
    0x7D7D7D7D,
    0x96969696,
    0xAFAFAFAF,
    0xC8C8C8C8,
    0xE1E1E1E1,
    0xFFFFFFFF,
};

class VolumeAndBacklight : public SettingsTest {
protected:
    // The path has to be in the configuration before Load reads it. A failed ASSERT here leaves
    // only this helper, not the test that called it.
    void SetStateFilePath(const std::string& state_path)
    {
        WriteConfigWithState(state_path);
        WriteLauncherDat("");
        ASSERT_TRUE(Load());
    }

    // Stores raw bytes under a chosen registry type, for values that are not a plain DWORD. The
    // key is opened, not created, so it has to exist already.
    void SetVolumeBytes(DWORD type, std::initializer_list<int> values) const
    {
        std::string bytes = Bytes(values);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, 0, &key), ERROR_SUCCESS);
        RegSetValueExW(
            key, u"Volume", 0, type, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
    }
};

TEST_F(VolumeAndBacklight, GetVolumeFindsTheLevelOfTheRegistryWord)
{
    for (unsigned level = 0; level <= 10; ++level) {
        SetVolumeValue(u"Volume", kVolumeWords[level]);
        EXPECT_EQ(Settings().GetVolume(), level);
    }
    struct Case {
        const char* what;
        DWORD type;
        std::initializer_list<int> bytes;
        unsigned level;
    };
    // A word must equal a table entry as a whole: 0xFAFAFAFA is 10 * 25 in every byte and still
    // not level 10, and 0x00006464 matches level 4 in its low half only. The registry type does
    // not matter as long as four bytes come back; five do not fit a DWORD and read as level 0.
    const Case cases[] = {
        { "250 in every byte", REG_DWORD, { 0xFA, 0xFA, 0xFA, 0xFA }, 0 },
        { "a word of another device", REG_DWORD, { 0x64, 0x64, 0x00, 0x00 }, 0 },
        { "the word of level 4 stored as binary", REG_BINARY, { 0x64, 0x64, 0x64, 0x64 }, 4 },
        { "a value too long for a word", REG_BINARY, { 0x64, 0x64, 0x64, 0x64, 0x64 }, 0 },
    };
    for (const Case& c : cases) {
        SetVolumeBytes(c.type, c.bytes);
        EXPECT_EQ(Settings().GetVolume(), c.level) << c.what;
    }
}

TEST_F(VolumeAndBacklight, SetVolumeWritesTheLevelWordToTheAudioDeviceAndTheRegistry)
{
    // Level 0 is the mute and the loop ends at 10, so a SetVolume that also wrote the saved level
    // would not leave this 3 behind.
    SetVolumeValue(u"BakVol", 3);
    for (unsigned level = 0; level <= 10; ++level) {
        EXPECT_TRUE(Settings().SetVolume(level));
        EXPECT_EQ(ce::WaveOutDevice::Volume(), kVolumeWords[level]) << level;
        EXPECT_EQ(VolumeValue(u"Volume"), kVolumeWords[level]) << level;
        EXPECT_EQ(Settings().GetVolume(), level);
    }
    EXPECT_EQ(VolumeValue(u"BakVol"), 3u) << "muting and unmuting leave the saved level alone";
}

TEST_F(VolumeAndBacklight, SetVolumeRefusesLevelsAboveTenAndChangesNothing)
{
    ASSERT_TRUE(Settings().SetVolume(4));
    // The last value is what a caller passing -1 would send: 4294967295.
    for (unsigned level : { 11u, 12u, static_cast<unsigned>(-1) }) {
        EXPECT_FALSE(Settings().SetVolume(level)) << level;
        EXPECT_EQ(ce::WaveOutDevice::Volume(), 0x64646464u) << level;
        EXPECT_EQ(VolumeValue(u"Volume"), 0x64646464u) << level;
    }
}

TEST_F(VolumeAndBacklight, ARefusedAudioDeviceLeavesTheRegistryAlone)
{
    // Level 4 gives a known state on both sides. The device has to accept a level before the
    // registry may change, otherwise the registry would hold 0xAFAFAFAF for level 7 while the
    // device still plays at 4.
    ASSERT_TRUE(Settings().SetVolume(4));
    ce::WaveOutDevice::SetRefuse(true);
    EXPECT_FALSE(Settings().SetVolume(7));
    EXPECT_EQ(VolumeValue(u"Volume"), 0x64646464u);
    EXPECT_EQ(ce::WaveOutDevice::Volume(), 0x64646464u);
    EXPECT_EQ(Settings().GetVolume(), 4u);
}

TEST_F(VolumeAndBacklight, WithoutTheVolumeKeyOnlyTheDeviceAndTheCacheChange)
{
    RemoveVolumeKey();
    EXPECT_TRUE(Settings().SetVolume(3));
    EXPECT_EQ(ce::WaveOutDevice::Volume(), 0x4B4B4B4Bu);
    // The current volume is read from the registry and not from the device, so it is 0 although
    // the device holds level 3. The saved level differs: without the key it falls back to a cached
    // value, which starts at 8.
    EXPECT_EQ(Settings().GetVolume(), 0u);
    EXPECT_EQ(Settings().GetSavedVolume(), 8);
    Settings().SetSavedVolume(6);
    EXPECT_EQ(Settings().SavedVolume(), 6);
    EXPECT_EQ(Settings().GetSavedVolume(), 6);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, 0, &key), ERROR_FILE_NOT_FOUND)
        << "the key is never created";
}

TEST_F(VolumeAndBacklight, TheSavedLevelLivesInTheRegistryAndIsCachedOnEveryRead)
{
    EXPECT_EQ(Settings().GetSavedVolume(), 8) << "no value yet: the cached level";
    Settings().SetSavedVolume(7);
    EXPECT_EQ(VolumeValue(u"BakVol"), 7u);
    // Changes the registry behind the settings object. GetSavedVolume has to read it again and
    // refresh the cache, so that SavedVolume gives 3 as well and not the 7 set before.
    SetVolumeValue(u"BakVol", 3);
    EXPECT_EQ(Settings().GetSavedVolume(), 3);
    EXPECT_EQ(Settings().SavedVolume(), 3);
    Settings().SetSavedVolume(-1);
    EXPECT_EQ(VolumeValue(u"BakVol"), 0xFFFFFFFFu) << "no range check";
}

TEST_F(VolumeAndBacklight, SetBacklightSendsTwiceTheLevelPlusTwo)
{
    struct Case {
        int level;
        DWORD value;
    };
    // The value is 2 * level + 2 in 32 bits that wrap. Level 9 gives 20; -1 gives 0, which means
    // off; INT_MAX gives 0xFFFFFFFE + 2 = 0; INT_MIN doubles to 0 and gives 2.
    const Case cases[] = {
        { 0, 2 },
        { 4, 10 },
        { 9, 20 },
        { 254, 510 },
        { -1, 0 },
        { INT_MAX, 0 },
        { INT_MIN, 2 },
    };
    for (const Case& c : cases) {
        Settings().SetBacklight(c.level);
        EXPECT_EQ(ce::BacklightDriver::Value(), c.value) << c.level;
    }
    // The first request belongs to level 0, hence value 2. Its recorded buffer sizes are 0
    // although it carries a value.
    std::vector<std::string> sets = TraceOf("BKL1:", "ioctl");
    ASSERT_FALSE(sets.empty());
    EXPECT_NE(sets[0].find("\"code\":\"0x80001100\",\"in_size\":0,\"out_size\":0,\"value\":2,"), std::string::npos)
        << sets[0];
    EXPECT_EQ(TraceOf("BKL1:", "open").size(), TraceOf("BKL1:", "close").size()) << "every handle is closed again";
}

TEST_F(VolumeAndBacklight, GetBacklightHalvesTheDeviceValueAndReportsOffAs255)
{
    struct Case {
        DWORD value;
        int level;
    };
    // The level is value / 2 - 1 in whole numbers, so 11 gives 5 - 1 = 4, the same as 10. Values 0
    // and 1 would give -1 and are reported as 255 instead.
    const Case cases[] = {
        { 2, 0 },
        { 3, 0 },
        { 10, 4 },
        { 11, 4 },
        { 20, 9 },
        { 255, 126 },
        { 1, 255 },
        { 0, 255 },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ce::BacklightDriver::SetValue(c.value));
        EXPECT_EQ(Settings().GetBacklight(), c.level) << c.value;
    }
}

TEST_F(VolumeAndBacklight, GetBacklightGivesTheDefaultLevelWhenTheDeviceDoesNotAnswer)
{
    // A driver value of 0 reads as 255, so a 4 below can only be the default level.
    ASSERT_TRUE(ce::BacklightDriver::SetValue(0));
    ce::StreamDrivers::Unregister(u"BKL1:");
    EXPECT_EQ(Settings().GetBacklight(), 4) << "no device";
    // Must pass quietly without a device. Had it reached the driver, the value there would be 20.
    Settings().SetBacklight(9);

    // A device that opens but answers no request.
    ce::StreamDrivers::Register(u"BKL1:", [](DWORD, DWORD&) { return std::make_shared<ce::StreamObject>(); });
    EXPECT_EQ(Settings().GetBacklight(), 4) << "a silent device";

    ce::TerminalDevices::Install();
    EXPECT_EQ(ce::BacklightDriver::Value(), 0u) << "nothing reached the real device meanwhile";
    EXPECT_EQ(Settings().GetBacklight(), 255);
}

TEST_F(VolumeAndBacklight, SaveStateWritesTheSavedLevelAndTheBacklightWithTheSoundOn)
{
    struct Case {
        const char* what;
        std::optional<DWORD> saved;
        DWORD backlight;
        std::string before;
        std::string after;
    };
    // The file holds one byte that is 0 for sound on, then the saved level and the backlight
    // level, four bytes each with the low byte first. Driver value 10 is stored as level 10 / 2 -
    // 1 = 4, and a backlight that is off as 255. Bytes after the ninth are kept.
    const Case cases[] = {
        { "the usual case", 7, 10, Bytes({ 1, 5, 0, 0, 0, 3, 0, 0, 0 }), Bytes({ 0, 7, 0, 0, 0, 4, 0, 0, 0 }) },
        { "a longer file keeps its tail", 7, 10, "ABCDEFGHIJKL", Bytes({ 0, 7, 0, 0, 0, 4, 0, 0, 0 }) + "JKL" },
        { "a shorter file grows", 2, 2, "AB", Bytes({ 0, 2, 0, 0, 0, 0, 0, 0, 0 }) },
        { "the backlight off", 5, 0, "", Bytes({ 0, 5, 0, 0, 0, 0xFF, 0, 0, 0 }) },
        { "no saved level in the registry", std::nullopt, 10, "", Bytes({ 0, 8, 0, 0, 0, 4, 0, 0, 0 }) },
    };
    m_device.MakeFolder("ResidentFlash");
    SetStateFilePath("\\ResidentFlash\\state.dat");
    for (const Case& c : cases) {
        // Drops the cached saved level of the case before; the last case needs the initial 8 and
        // not a leftover 5.
        DeviceSettings::Release();
        SetStateFilePath("\\ResidentFlash\\state.dat");
        // Written after the load, so that these bytes are only what SaveState finds and never a
        // state to restore.
        m_device.WriteFile("ResidentFlash/state.dat", c.before);
        // Leaves the key in place without values, so that a case without a saved level finds no
        // BakVol.
        m_device.WriteFile(".device/registry.txt", "[HKEY_CURRENT_USER\\ControlPanel\\Volume]\n");
        if (c.saved)
            SetVolumeValue(u"BakVol", *c.saved);
        ASSERT_TRUE(Settings().SetVolume(0)) << c.what;
        ASSERT_TRUE(ce::BacklightDriver::SetValue(c.backlight));
        EXPECT_TRUE(Settings().SaveState()) << c.what;
        EXPECT_EQ(m_device.ReadFile("ResidentFlash/state.dat"), c.after) << c.what;
    }
}

TEST_F(VolumeAndBacklight, SaveStateNeverMakesTheFileItself)
{
    m_device.MakeFolder("ResidentFlash");
    SetStateFilePath("\\ResidentFlash\\state.dat");
    // Loading made the file, as only its folder was there. It is removed again to show that saving
    // does not do the same.
    ASSERT_TRUE(m_device.Exists("ResidentFlash/state.dat"));
    std::filesystem::remove(m_device.Host("ResidentFlash/state.dat"));
    EXPECT_FALSE(Settings().SaveState());
    EXPECT_FALSE(m_device.Exists("ResidentFlash/state.dat"));

    DeviceSettings::Release();
    SetStateFilePath("");
    EXPECT_FALSE(Settings().SaveState()) << "no path configured";
}

// A save that cannot write all of its bytes says so and leaves the state the
// file held: a write the file layer refuses, and a real short write (the
// file may not grow past a few bytes, as on a full disk).
TEST_F(VolumeAndBacklight, ASaveThatCannotWriteFailsAndLeavesTheFileAsItWas)
{
    m_device.MakeFolder("ResidentFlash");
    SetStateFilePath("\\ResidentFlash\\state.dat");
    Settings().SetSavedVolume(6);
    const std::string old_state = Bytes({ 0, 3, 0, 0, 0, 2, 0, 0, 0 });

    // The write is the last operation of a save that works.
    m_device.WriteFile("ResidentFlash/state.dat", old_state);
    // Reset starts the count anew, so Count after a good save is the number of its last operation.
    // The same save is then repeated with that operation failing.
    ce::FileFaults::Reset();
    ASSERT_TRUE(Settings().SaveState());
    std::uint64_t write = ce::FileFaults::Count();
    m_device.WriteFile("ResidentFlash/state.dat", old_state);
    ce::FileFaults::Reset();
    ce::FileFaults::FailOperation(write);
    EXPECT_FALSE(Settings().SaveState()) << "the write refused";
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/state.dat"), old_state);
    ce::FileFaults::Reset();

    // Writes past 5 bytes fail: the first 5 of the 9 go in, then no more.
    for (const std::string& before : { std::string("AB"), old_state.substr(0, 4) }) {
        m_device.WriteFile("ResidentFlash/state.dat", before);
        // Growing a file past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write returns an error instead.
        struct sigaction ignore {};
        struct sigaction old_action {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old_action);
        rlimit old_limit {};
        getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit limit = old_limit;
        // Only the soft limit is lowered, because an ordinary process cannot raise its hard limit
        // again.
        limit.rlim_cur = 5;
        setrlimit(RLIMIT_FSIZE, &limit);
        // The result is kept and checked later: the limit and the signal action hold for the whole
        // process, so both are put back before anything else runs.
        bool saved = Settings().SaveState();
        setrlimit(RLIMIT_FSIZE, &old_limit);
        sigaction(SIGXFSZ, &old_action, nullptr);
        EXPECT_FALSE(saved) << before.size() << " bytes before";
        EXPECT_EQ(m_device.ReadFile("ResidentFlash/state.dat"), before) << before.size() << " bytes before";
    }
}

TEST_F(VolumeAndBacklight, TheNextStartRestoresTheSavedLevelUnmuted)
{
    m_device.MakeFolder("ResidentFlash");
    SetStateFilePath("\\ResidentFlash\\state.dat");
    Settings().SetSavedVolume(6);
    ASSERT_TRUE(Settings().SetVolume(0));
    Settings().SetBacklight(2);
    ASSERT_TRUE(Settings().SaveState());

    DeviceSettings::Release();
    // Both devices get values that differ from the saved state, so the load itself has to bring
    // back level 6 (0x96 = 6 * 25) and backlight level 2.
    ce::WaveOutDevice::SetVolume(0);
    ASSERT_TRUE(ce::BacklightDriver::SetValue(10));
    SetStateFilePath("\\ResidentFlash\\state.dat");
    EXPECT_EQ(Settings().GetVolume(), 6u);
    EXPECT_EQ(ce::WaveOutDevice::Volume(), 0x96969696u);
    EXPECT_EQ(Settings().GetBacklight(), 2);
}

}

/*
 * Checks how the settings object loads config.ini, then launcher.dat, then the state file, whose
 * volume and backlight are applied to the terminal. Tests write these files below a temporary
 * device root, load them, and compare the getters, the files left behind, the registry and the
 * drivers. The order shows in the failures: without a usable config.ini nothing but the window is
 * taken over, and without a usable launcher.dat the config values stay but no state file appears.
 * The settings object is shared through Instance(), so the tables of load cases call Release()
 * before each case to start from construction values.
 */
#include "SettingsFixture.h"

#include "platform/core/CodePage.h"
#include "platform/devices/BacklightDriver.h"
#include "platform/devices/MainModule.h"
#include "platform/devices/WaveOut.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

using launcher::settings::DeviceSettings;
using launcher::settings::LauncherItem;

namespace {

using testing_support::SettingsTest;

// Each title is read up to its terminating zero. After a failed load Items() is null but
// ItemCount() is 0, so the loop never touches the pointer.
std::vector<ce::WString> Titles(const DeviceSettings& settings)
{
    std::vector<ce::WString> titles;
    for (int i = 0; i < settings.ItemCount(); ++i)
        titles.emplace_back(settings.Items()[i].title);
    return titles;
}

// Releasing the settings object does not undo what a load did to the terminal, because the
// registry, volume and backlight live in files below the device root. A test that loads several
// state files therefore needs ResetHardware() as well as Release().
class LoadConfiguration : public SettingsTest {
protected:
    // Back to a terminal fresh from the factory: registry, audio and
    // backlight as they start.
    void ResetHardware() const
    {
        // Removing a file that is not there is no error for std::filesystem::remove, so this also
        // works before the first load has written any of them.
        for (const char* state : { ".device/registry.txt", ".device/wave.volume", ".device/backlight" })
            std::filesystem::remove(m_device.Host(state));
    }
};

TEST_F(LoadConfiguration, TheConfigValuesAndHandlesAreStored)
{
    WriteConfig(
        "[path]\r\nnandflash=\\ResidentFlash\r\n"
        "[run]\r\nquilmet=\\ResidentFlash\\Quilmet\\Quilmet.exe\r\nkatrip=\\ResidentFlash\\VXRoad\\VXRoad.exe\r\n"
        "[setting]\r\ncompany=3\r\npath=\\ResidentFlash\\state.dat\r\n");
    // The file may be empty but must exist: a missing launcher.dat fails the load.
    WriteLauncherDat("");
    // The value only has to be recognisable, as the test just checks that the same handle comes
    // back.
    HWND window = reinterpret_cast<HWND>(0x1234);
    ASSERT_TRUE(Settings().LoadConfiguration(window, ce::MainModule::Handle()));
    EXPECT_EQ(Settings().FlashRootPath(), u"\\ResidentFlash");
    EXPECT_EQ(Settings().CallProgramPath(), u"\\ResidentFlash\\Quilmet\\Quilmet.exe");
    EXPECT_EQ(Settings().NavigationProgramPath(), u"\\ResidentFlash\\VXRoad\\VXRoad.exe");
    EXPECT_EQ(Settings().Company(), 3);
    EXPECT_EQ(Settings().StateFilePath(), u"\\ResidentFlash\\state.dat");
    EXPECT_EQ(Settings().MainWindow(), window);
    EXPECT_EQ(Settings().ModuleHandle(), ce::MainModule::Handle());
}

// Two different defaults are at work: the company is 1 in a new object, but a load that finds no
// company key sets it to 0. Checking for 1 before the load proves that the 0 comes from the file
// being read.
TEST_F(LoadConfiguration, TheCompanyIsZeroWhenMissingAndReadAsTheRuntimeReadsNumbers)
{
    struct Case {
        const char* line;
        int company;
    };
    // Numbers are read as C's atoi does: leading blanks are skipped, a sign is accepted and
    // reading stops at the first other character. So " -2x" gives -2, and "abc", with no digits at
    // all, gives 0.
    const Case cases[] = {
        { "", 0 },
        { "company=7\r\n", 7 },
        { "company=abc\r\n", 0 },
        { "company= -2x\r\n", -2 },
    };
    for (const Case& c : cases) {
        DeviceSettings::Release();
        EXPECT_EQ(Settings().Company(), 1) << "the value at construction";
        WriteConfig(std::string("[setting]\r\n") + c.line);
        WriteLauncherDat("");
        ASSERT_TRUE(Load()) << c.line;
        EXPECT_EQ(Settings().Company(), c.company) << c.line;
    }
}

// The existence check applies only to program paths longer than five characters. "\ab.ex" has six,
// names nothing and drops its item; "\a.ex" has five and stays although it names nothing either. A
// folder counts as existing, and case does not matter. Dropping item one moves item two up, so the
// list has no gap.
TEST_F(LoadConfiguration, ItemsWhoseLongProgramPathNamesNothingAreLeftOut)
{
    m_device.WriteFile("Windows/zero.exe", "");
    m_device.WriteFile("Windows/one.exe", "");
    struct Case {
        const char* exepath;
        std::vector<ce::WString> titles;
    };
    const Case cases[] = {
        { "\\Windows\\none.exe", { u"zero", u"two" } },
        { "\\ab.ex", { u"zero", u"two" } },
        { "\\a.ex", { u"zero", u"one", u"two" } },
        { "", { u"zero", u"one", u"two" } },
        { "\\Windows\\one.exe", { u"zero", u"one", u"two" } },
        { "\\WINDOWS\\ONE.EXE", { u"zero", u"one", u"two" } },
        { "\\Windows", { u"zero", u"one", u"two" } },
    };
    WriteConfig("");
    for (const Case& c : cases) {
        DeviceSettings::Release();
        // Item zero has a program that exists and item two has no exepath, so both must stay in
        // every case; only item one varies.
        WriteLauncherDat(std::string("[0]\r\ntitle=zero\r\nexepath=\\Windows\\zero.exe\r\n")
            + "[1]\r\ntitle=one\r\nexepath=" + c.exepath + "\r\n[2]\r\ntitle=two\r\n");
        ASSERT_TRUE(Load()) << c.exepath;
        EXPECT_EQ(Titles(Settings()), c.titles) << c.exepath;
    }
}

// The number of sections decides how many items there are, and the items are then read from the
// sections named "0", "1" and so on up to that count. Names play no part in the counting. With
// [0], [1] and [x] the count is 3, so the third item is looked up in a section "2" that does not
// exist and comes out blank.
TEST_F(LoadConfiguration, EverySectionCountsButOnlyNumberedOnesAreRead)
{
    struct Case {
        const char* what;
        const char* file;
        std::vector<ce::WString> titles;
    };
    // With [2] and [0] the count is 2, so sections "0" and "1" are read: "two" is never reached
    // and the second title is empty. A section given twice counts once, and its later value wins.
    const Case cases[] = {
        { "no sections", "title=top\r\n", {} },
        { "a section with another name", "[0]\r\ntitle=a\r\n[1]\r\ntitle=b\r\n[x]\r\ntitle=c\r\n",
            { u"a", u"b", u"" } },
        { "numbers out of order", "[2]\r\ntitle=two\r\n[0]\r\ntitle=zero\r\n", { u"zero", u"" } },
        { "a section given twice", "[0]\r\ntitle=a\r\n[0]\r\ntitle=b\r\n", { u"b" } },
    };
    WriteConfig("");
    for (const Case& c : cases) {
        DeviceSettings::Release();
        WriteLauncherDat(c.file);
        ASSERT_TRUE(Load()) << c.what;
        EXPECT_EQ(Titles(Settings()), c.titles) << c.what;
        // Even with no items the array is allocated after a successful load; a null pointer is the
        // mark of a load that failed or never ran.
        ASSERT_NE(Settings().Items(), nullptr) << c.what;
    }
    // The missing section "1" above gave an item with every field empty.
    DeviceSettings::Release();
    // Two sections give two items, read from "0" and "1". Section 7 adds to the count but its x=5
    // must not turn up in item 1.
    WriteLauncherDat("[0]\r\ntitle=zero\r\n[7]\r\nx=5\r\n");
    ASSERT_TRUE(Load());
    ASSERT_EQ(Settings().ItemCount(), 2);
    const LauncherItem& empty = Settings().Items()[1];
    const LauncherItem blank {};
    // Comparing the raw bytes covers the whole of each text field, including what lies behind the
    // first zero.
    EXPECT_EQ(std::memcmp(&empty, &blank, sizeof blank), 0);
}

// Overlong texts keep their beginning and a terminating zero: 100 characters of title become 63,
// 300 of exetitle become 259, and 300 of error become 255.
TEST_F(LoadConfiguration, EveryFieldOfAnItemIsReadAndLongTextsAreCutToTheField)
{
    // The item's exepath is long enough to be checked, so the program has to exist or the item
    // would be left out.
    m_device.WriteFile("Windows/navi.exe", "");
    // The file holds text in the ANSI code page while the item holds wide characters, so the
    // Korean message is converted here and must come back unchanged.
    std::string error = ce::AnsiFromWide(u"프로그램을 실행할 수 없습니다.");
    WriteConfig("");
    WriteLauncherDat("[0]\r\nx=10\r\ny=20\r\nw=150\r\nh=120\r\n"
                     "title="
        + std::string(100, 't')
        + "\r\nrespath1=\\Res\\n.png\r\nrespath2=\\Res\\p.png\r\nrespath3=\\Res\\d.png\r\n"
          "exepath=\\Windows\\navi.exe\r\nexetitle="
        + std::string(300, 'e') + "\r\naction=excute\r\nenable=1\r\nmessage=2026\r\nwparam=402\r\nlparam=-1\r\nerror="
        + error + "\r\n[1]\r\nerror=" + std::string(300, 'x') + "\r\n");
    ASSERT_TRUE(Load());
    ASSERT_EQ(Settings().ItemCount(), 2);
    const LauncherItem& item = Settings().Items()[0];
    EXPECT_EQ(item.x, 10);
    EXPECT_EQ(item.y, 20);
    EXPECT_EQ(item.w, 150);
    EXPECT_EQ(item.h, 120);
    EXPECT_EQ(ce::WString(item.title), ce::WString(63, u't'));
    EXPECT_EQ(ce::WString(item.respath1), u"\\Res\\n.png");
    EXPECT_EQ(ce::WString(item.respath2), u"\\Res\\p.png");
    EXPECT_EQ(ce::WString(item.respath3), u"\\Res\\d.png");
    EXPECT_EQ(ce::WString(item.exepath), u"\\Windows\\navi.exe");
    EXPECT_EQ(ce::WString(item.exetitle), ce::WString(259, u'e'));
    EXPECT_EQ(ce::WString(item.action), u"excute");
    EXPECT_EQ(item.enable, 1);
    EXPECT_EQ(item.message, 2026);
    EXPECT_EQ(item.wparam, 402);
    EXPECT_EQ(item.lparam, -1);
    EXPECT_EQ(ce::WString(item.error), u"프로그램을 실행할 수 없습니다.");
    EXPECT_EQ(ce::WString(Settings().Items()[1].error), ce::WString(255, u'x'));
}

// The state file is nine bytes: a mute flag, then volume and backlight as four-byte little-endian
// numbers. Volume level n becomes n * 25 in each byte of the wave volume, capped at 255: 5 gives
// 125 (0x7D), 11 would give 275 and ends at 0xFF. Backlight level n becomes 2n + 2, so 3 gives 8.
TEST_F(LoadConfiguration, TheStateFileIsCreatedOrReadAndThenApplied)
{
    m_device.MakeFolder("ResidentFlash");
    // What a new terminal saves: sound on, volume 8, backlight 4. Applied, that is 8 * 25 = 200
    // (0xC8) and a backlight of 10.
    const std::string made = Bytes({ 0, 8, 0, 0, 0, 4, 0, 0, 0 });
    struct Case {
        const char* what;
        const char* path;
        std::optional<std::string> before;
        std::optional<std::string> after;
        DWORD volume;
        DWORD backlight;
    };
    // Only a flag of exactly 1 mutes. A short file supplies the fields it holds completely and the
    // rest keep their defaults: five bytes set the volume to 3 (0x4B) but leave the backlight at
    // 10. Bytes after the ninth are ignored.
    const Case cases[] = {
        { "missing in an existing folder", "\\ResidentFlash\\state.dat", std::nullopt, made, 0xC8C8C8C8, 10 },
        { "missing with its folder", "\\NoFolder\\state.dat", std::nullopt, std::nullopt, 0xC8C8C8C8, 10 },
        { "not configured", "", std::nullopt, std::nullopt, 0xC8C8C8C8, 10 },
        { "muted", "\\ResidentFlash\\state.dat", Bytes({ 1, 5, 0, 0, 0, 3, 0, 0, 0 }), std::nullopt, 0, 8 },
        { "sound on", "\\ResidentFlash\\state.dat", Bytes({ 0, 5, 0, 0, 0, 2, 0, 0, 0 }), std::nullopt, 0x7D7D7D7D, 6 },
        { "a mute flag other than 1", "\\ResidentFlash\\state.dat", Bytes({ 2, 5, 0, 0, 0, 2, 0, 0, 0 }), std::nullopt,
            0x7D7D7D7D, 6 },
        { "a level out of range", "\\ResidentFlash\\state.dat", Bytes({ 0, 11, 0, 0, 0, 4, 0, 0, 0 }), std::nullopt,
            0xFFFFFFFF, 10 },
        { "volume but no backlight", "\\ResidentFlash\\state.dat", Bytes({ 0, 3, 0, 0, 0 }), std::nullopt, 0x4B4B4B4B,
            10 },
        { "a flag and part of a volume", "\\ResidentFlash\\state.dat", Bytes({ 1, 9, 0 }), std::nullopt, 0, 10 },
        { "empty", "\\ResidentFlash\\state.dat", std::string(), std::nullopt, 0xC8C8C8C8, 10 },
        { "longer than 9 bytes", "\\ResidentFlash\\state.dat", Bytes({ 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 1 }), std::nullopt,
            0x32323232, 4 },
    };
    for (const Case& c : cases) {
        DeviceSettings::Release();
        ResetHardware();
        std::filesystem::remove(m_device.Host("ResidentFlash/state.dat"));
        if (c.before)
            m_device.WriteFile("ResidentFlash/state.dat", *c.before);
        WriteConfigWithState(c.path);
        WriteLauncherDat("");
        ASSERT_TRUE(Load()) << c.what;

        // Without an explicit result the file must be as it was before the load: same bytes, or
        // still absent. An existing file is thus never rewritten, not even a short or empty one.
        std::optional<std::string> after = c.after ? c.after : c.before;
        EXPECT_EQ(m_device.Exists("ResidentFlash/state.dat"), after.has_value()) << c.what;
        if (after) {
            EXPECT_EQ(m_device.ReadFile("ResidentFlash/state.dat"), *after) << c.what;
        }
        // Loading creates a missing state file, but not the folder for it.
        EXPECT_EQ(m_device.Exists("NoFolder"), false) << c.what;
        EXPECT_EQ(VolumeValue(u"Volume"), c.volume) << c.what;
        EXPECT_EQ(ce::WaveOutDevice::Volume(), c.volume) << c.what;
        EXPECT_EQ(ce::BacklightDriver::Value(), c.backlight) << c.what;
        EXPECT_EQ(VolumeValue(u"BakVol"), std::nullopt) << c.what << ": the saved level is not touched";
    }
}

// The file holds volume 2 and backlight 1, which would give 0x32323232 and 4. Seeing the default
// values instead shows that its contents were not used.
TEST_F(LoadConfiguration, AStateFileThatCannotBeOpenedIsLeftAloneAndTheDefaultsApplied)
{
    const std::string state = Bytes({ 0, 2, 0, 0, 0, 1, 0, 0, 0 });
    m_device.WriteFile("ResidentFlash/state.dat", state);
    m_device.SetReadOnly("ResidentFlash/state.dat", true);
    WriteConfigWithState("\\ResidentFlash\\state.dat");
    WriteLauncherDat("");
    ASSERT_TRUE(Load());
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/state.dat"), state);
    EXPECT_EQ(VolumeValue(u"Volume"), 0xC8C8C8C8u);
    EXPECT_EQ(ce::BacklightDriver::Value(), 10u);
}

TEST_F(LoadConfiguration, ASavedLevelReadEarlierGoesIntoANewStateFile)
{
    m_device.MakeFolder("ResidentFlash");
    SetVolumeValue(u"BakVol", 6);
    // This call copies BakVol from the registry into the settings object. There must be no
    // Release() before the load, or the new state file would get the default 8 instead of 6.
    EXPECT_EQ(Settings().GetSavedVolume(), 6);
    WriteConfigWithState("\\ResidentFlash\\state.dat");
    WriteLauncherDat("");
    ASSERT_TRUE(Load());
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/state.dat"), Bytes({ 0, 6, 0, 0, 0, 4, 0, 0, 0 }));
    EXPECT_EQ(Settings().GetVolume(), 6u);
}

// The window is stored before config.ini is opened, so it is kept even when the load fails;
// everything else stays at its construction value.
TEST_F(LoadConfiguration, AConfigFileThatCannotBeOpenedForUpdateFailsTheLoadAndChangesNothing)
{
    m_device.MakeFolder("ResidentFlash");
    // The blanks around "=" in both files make a rewrite visible, since writing a file back drops
    // the blank before the delimiter.
    const std::string config
        = "[path]\r\nnandflash = \\ResidentFlash\r\n[setting]\r\ncompany=5\r\npath=\\ResidentFlash\\state.dat\r\n";
    const std::string items = "[0]\r\ntitle = a\r\n";
    WriteConfig(config);
    m_device.SetReadOnly(std::string(kLauncherFolder) + "config.ini", true);
    WriteLauncherDat(items);
    HWND window = reinterpret_cast<HWND>(0x10);
    EXPECT_FALSE(Settings().LoadConfiguration(window, nullptr));
    EXPECT_EQ(Settings().MainWindow(), window);
    EXPECT_TRUE(Settings().FlashRootPath().empty());
    EXPECT_EQ(Settings().Company(), 1);
    EXPECT_EQ(Settings().Items(), nullptr);
    EXPECT_EQ(Settings().ItemCount(), 0);
    EXPECT_FALSE(m_device.Exists("ResidentFlash/state.dat"));
    EXPECT_EQ(m_device.ReadFile(std::string(kLauncherFolder) + "config.ini"), config);
    EXPECT_EQ(m_device.ReadFile(std::string(kLauncherFolder) + "launcher.dat"), items);

    std::filesystem::remove(m_device.Host(std::string(kLauncherFolder) + "config.ini"));
    EXPECT_FALSE(Load()) << "a missing config.ini";
}

// The config values are kept after this failure, and the state file is not created although its
// path is known by then: it is handled only after the items have loaded.
TEST_F(LoadConfiguration, ALauncherDatThatCannotBeLoadedFailsAfterTheConfigWasRead)
{
    m_device.MakeFolder("ResidentFlash");
    for (bool present : { false, true }) {
        DeviceSettings::Release();
        WriteConfig("[path]\r\nnandflash : \\ResidentFlash\r\n[setting]\r\npath=\\ResidentFlash\\state.dat\r\n");
        std::filesystem::remove(m_device.Host(std::string(kLauncherFolder) + "launcher.dat"));
        if (present) {
            WriteLauncherDat("[0]\r\ntitle=a\r\n");
            m_device.SetReadOnly(std::string(kLauncherFolder) + "launcher.dat", true);
        }
        EXPECT_FALSE(Load()) << present;
        EXPECT_EQ(Settings().FlashRootPath(), u"\\ResidentFlash") << present;
        EXPECT_EQ(Settings().Items(), nullptr) << present;
        EXPECT_EQ(Settings().ItemCount(), 0) << present;
        EXPECT_FALSE(m_device.Exists("ResidentFlash/state.dat")) << present;
        EXPECT_EQ(m_device.ReadFile(std::string(kLauncherFolder) + "config.ini"),
            "\r\n[path]\r\nnandflash= \\ResidentFlash\r\n\r\n[setting]\r\npath=\\ResidentFlash\\state.dat\r\n")
            << present << ": config.ini is written back all the same";
    }
}

// Writing back normalises a file: one blank line before each section, "=" for ":", and no blank
// before the delimiter. The blank after it stays in the file but is not part of the value in
// memory. A comment ahead of a section survives; a line without a delimiter and a comment after
// the last key do not.
TEST_F(LoadConfiguration, BothFilesAreRewrittenAfterASuccessfulLoad)
{
    WriteConfig("; terminal settings\r\n[path]\r\nnandflash : \\ResidentFlash\r\n\r\n\r\n[setting]\r\ncompany=1\r\n"
                "a line without delimiter\r\n; lost at the end\r\n");
    WriteLauncherDat("\r\n[0]\r\ntitle = Navi\r\nx:10\r\n\r\n");
    ASSERT_TRUE(Load());
    EXPECT_EQ(Settings().FlashRootPath(), u"\\ResidentFlash");
    EXPECT_EQ(m_device.ReadFile(std::string(kLauncherFolder) + "config.ini"),
        "\r\n; terminal settings\r\n[path]\r\nnandflash= \\ResidentFlash\r\n\r\n[setting]\r\ncompany=1\r\n");
    EXPECT_EQ(m_device.ReadFile(std::string(kLauncherFolder) + "launcher.dat"), "\r\n[0]\r\ntitle= Navi\r\nx=10\r\n");
    EXPECT_EQ(ce::WString(Settings().Items()[0].title), u"Navi");
}

// The folder is the module's path up to its last backslash. A name without a folder means the
// device root, and an empty name means the launcher's usual folder.
TEST_F(LoadConfiguration, TheFilesAreReadFromTheFolderOfTheExecutable)
{
    struct Case {
        const char16_t* module;
        const char* folder;
    };
    const Case cases[] = {
        { u"", kLauncherFolder },
        { u"\\Other\\Launcher.exe", "Other/" },
        { u"\\Launcher.exe", "" },
        { u"Launcher.exe", "" },
    };
    // Each case writes a different company number, so files left by an earlier case cannot pass
    // for the right ones.
    int company = 0;
    for (const Case& c : cases) {
        DeviceSettings::Release();
        ce::MainModule::SetFileName(c.module);
        m_device.WriteFile(
            std::string(c.folder) + "config.ini", "[setting]\r\ncompany=" + std::to_string(++company) + "\r\n");
        m_device.WriteFile(std::string(c.folder) + "launcher.dat", "");
        ASSERT_TRUE(Load()) << c.folder;
        EXPECT_EQ(Settings().Company(), company) << c.folder;
    }
}

TEST_F(LoadConfiguration, FileExistsMatchesFilesFoldersAndWildcards)
{
    m_device.WriteFile("SDMMC/R7_Naming.exe", "");
    m_device.WriteFile("SDMMC/NAM_COMPLETE", "");
    struct Case {
        const char16_t* path;
        bool exists;
    };
    // A path without a leading backslash is taken from the device root, letter case is ignored,
    // and a pattern exists when at least one entry matches it.
    const Case cases[] = {
        { u"\\SDMMC\\R7_Naming.exe", true },
        { u"SDMMC\\nam_complete", true },
        { u"\\SDMMC", true },
        { u"\\SDMMC\\*.exe", true },
        { u"\\SDMMC\\*.dll", false },
        { u"\\SDMMC\\none", false },
        { u"\\NoCard\\R7_Naming.exe", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceSettings::FileExists(c.path), c.exists) << ce::Utf8FromWide(c.path);
}

TEST_F(LoadConfiguration, ReleaseForgetsTheObjectAndTheNextInstanceStartsAfresh)
{
    WriteConfig("[setting]\r\ncompany=9\r\n");
    WriteLauncherDat("[0]\r\ntitle=a\r\n");
    ASSERT_TRUE(Load());
    // Moves the saved volume away from its initial 8, so the check below can tell a new object
    // from the old one.
    Settings().SetSavedVolume(3);
    DeviceSettings::Release();
    DeviceSettings& fresh = DeviceSettings::Instance();
    EXPECT_EQ(fresh.SavedVolume(), 8);
    EXPECT_EQ(fresh.DefaultBacklight(), 4);
    EXPECT_EQ(fresh.Company(), 1);
    EXPECT_EQ(fresh.Items(), nullptr);
    EXPECT_EQ(fresh.ItemCount(), 0);
    EXPECT_EQ(fresh.MainWindow(), nullptr);
    // Only Release() brings a new object; further calls of Instance() return the same one.
    EXPECT_EQ(&DeviceSettings::Instance(), &fresh);
}

}

#include "settings/DeviceSettings.h"
#include "support/TempDevice.h"
#include "ui/ResourcePaths.h"

#include "platform/devices/MainModule.h"
#include "platform/devices/TerminalDevices.h"
#include "platform/devices/WaveFile.h"
#include "platform/files/PathResolver.h"
#include "platform/module/ModuleApi.h"
#include "platform/picture/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using launcher::settings::DeviceSettings;
using launcher::settings::LauncherItem;
using launcher::ui::FlashPath;
namespace pictures = launcher::ui::pictures;
using testing_support::TempDevice;

// A copy of the sample terminal, as the run command makes one, with the
// launcher's configuration loaded from it.
class SampleDevice : public ::testing::Test {
protected:
    SampleDevice()
    {
        std::filesystem::copy(SAMPLE_DEVICE_DIR, m_device.root(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        ce::TerminalDevices::Install();
        ce::MainModule::SetFileName(u"");
    }
    ~SampleDevice() override { DeviceSettings::Release(); }

    DeviceSettings& Loaded()
    {
        DeviceSettings& settings = DeviceSettings::Instance();
        EXPECT_TRUE(settings.LoadConfiguration(nullptr, nullptr));
        return settings;
    }

    static bool Exists(const ce::WString& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    static std::string HostPath(const ce::WString& path)
    {
        ce::ResolvedPath resolved;
        EXPECT_TRUE(ce::ResolvePath(path, resolved) && resolved.exists) << ce::Utf8FromWide(path);
        return resolved.host;
    }

    // The first line of the program at a CE path, and whether the host may
    // run it.
    std::string FirstLine(const ce::WString& path) const
    {
        std::ifstream file(HostPath(path));
        std::string line;
        std::getline(file, line);
        return line;
    }
    bool Runnable(const ce::WString& path) const
    {
        auto perms = std::filesystem::status(HostPath(path)).permissions();
        return (perms & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
    }

    TempDevice m_device;
};

TEST_F(SampleDevice, KeepsEveryItemOfLauncherDatWithTheItemsTheKeysAndTimersUse)
{
    DeviceSettings& settings = Loaded();
    // An item whose program is missing would have been dropped.
    ASSERT_EQ(settings.ItemCount(), 8);
    std::set<std::u16string> titles, actions;
    for (int i = 0; i < settings.ItemCount(); ++i) {
        titles.insert(settings.Items()[i].title);
        actions.insert(settings.Items()[i].action);
    }
    for (const char16_t* title : { u"kaTrip", u"dmb", u"callservice" })
        EXPECT_TRUE(titles.count(title)) << ce::Utf8FromWide(title);
    EXPECT_EQ(actions, (std::set<std::u16string> { u"excute", u"message" }));
}

// Every program that the launcher or its items start is a script that the
// host can run: the items' programs, the call and navigation programs of
// config.ini, the rear camera and the desktop shell.
TEST_F(SampleDevice, EveryProgramTheLauncherStartsIsARunnableScript)
{
    DeviceSettings& settings = Loaded();
    std::vector<ce::WString> programs { settings.CallProgramPath(), settings.NavigationProgramPath(),
        u"\\Residentflash\\programs\\RearCAM.exe", u"\\Windows\\explorer.exe" };
    for (int i = 0; i < settings.ItemCount(); ++i)
        programs.push_back(settings.Items()[i].exepath);
    for (const ce::WString& program : programs) {
        SCOPED_TRACE(ce::Utf8FromWide(program));
        EXPECT_TRUE(FirstLine(program).starts_with("#!"));
        EXPECT_TRUE(Runnable(program));
    }
}

struct PictureSize {
    ce::WString path;
    int width;
    int height;
};

// Every picture decodes at the size of the rectangle it is drawn in, so
// that none is stretched on the screen.
TEST_F(SampleDevice, EveryPictureTheScreensNameDecodesAtTheSizeItIsDrawn)
{
    DeviceSettings& settings = Loaded();
    std::vector<PictureSize> sizes {
        { FlashPath(pictures::kHomeBackground), 800, 480 },
        { FlashPath(pictures::kLogo), 250, 100 },
        { FlashPath(pictures::kVolume), 114, 49 },
        { FlashPath(pictures::kVolumeMute), 114, 49 },
        { FlashPath(pictures::kPopupBackground), 678, 356 },
        { FlashPath(pictures::kPopupIcon), 114, 145 },
        { FlashPath(pictures::kPopupOk), 174, 75 },
        { FlashPath(pictures::kPopupOkPressed), 174, 75 },
        { FlashPath(pictures::kPopupNo), 174, 75 },
        { FlashPath(pictures::kPopupNoPressed), 174, 75 },
        { FlashPath(pictures::kVolumeBarBackground), 312, 50 },
        { FlashPath(pictures::kVolumeBarSegment), 22, 42 },
    };
    for (int level = 0; level <= 6; ++level)
        sizes.push_back(
            { FlashPath(pictures::kAntennaPrefix) + ce::WideFromUtf8(std::to_string(level)) + u".bmp", 65, 30 });
    for (int i = 0; i < settings.ItemCount(); ++i) {
        const LauncherItem& item = settings.Items()[i];
        for (const WCHAR* path : { item.respath1, item.respath2, item.respath3 })
            sizes.push_back({ path, item.w, item.h });
    }

    for (const PictureSize& expected : sizes) {
        SCOPED_TRACE(ce::Utf8FromWide(expected.path));
        ce::Image image;
        ASSERT_TRUE(image.Load(expected.path.c_str(), ce::Image::FormatBmp));
        EXPECT_EQ(image.format(), ce::Image::FormatBmp);
        EXPECT_EQ(image.width(), expected.width);
        EXPECT_EQ(image.height(), expected.height);
    }
}

// The other programs' scripts show a picture of the device in their
// windows: each decodes at its window's size.
TEST_F(SampleDevice, EveryProgramWindowShowsAPictureOfItsOwnSize)
{
    const std::regex window(R"(--rect (\d+),(\d+),(\d+),(\d+) --picture '([^']+)')");
    int windows = 0;
    for (const char16_t* folder : { u"\\ResidentFlash\\programs", u"\\ResidentFlash\\Quilmet", u"\\Windows" }) {
        for (const auto& entry : std::filesystem::directory_iterator(HostPath(folder))) {
            if (entry.path().extension() != ".exe")
                continue;
            std::ifstream script(entry.path());
            for (std::string line; std::getline(script, line);) {
                std::smatch found;
                if (!std::regex_search(line, found, window))
                    continue;
                SCOPED_TRACE(found[5].str());
                ce::Image image;
                ASSERT_TRUE(image.Load(ce::WideFromUtf8(found[5].str()).c_str(), ce::Image::FormatBmp));
                EXPECT_EQ(image.width(), std::stoi(found[3].str()));
                EXPECT_EQ(image.height(), std::stoi(found[4].str()));
                ++windows;
            }
        }
    }
    // Seven programs on the whole screen, the desktop and its task bar.
    EXPECT_EQ(windows, 9);
}

TEST_F(SampleDevice, ClickSoundIsAShortPcmWave)
{
    ce::WaveFile sound;
    ASSERT_EQ(sound.Open(HostPath(u"ResidentFlash\\Quilmet\\Launcher\\res\\Sound\\CALL_55.WAV")), ERROR_SUCCESS);
    EXPECT_GT(sound.DurationMs(), 0u);
    EXPECT_LT(sound.DurationMs(), 100u);
}

// Flash holds the navigation data with its special files, the SD card new
// map data for the next start; the memory disk is made at start-up and the
// usage lock is off.
TEST_F(SampleDevice, NavigationDataIsWhereStartUpAndTheBackupLookForIt)
{
    for (const char16_t* path :
        { u"\\ResidentFlash\\VXRoad\\Config", u"\\ResidentFlash\\VXRoad\\Img", u"\\ResidentFlash\\VXRoad\\Map\\SDI",
            u"\\ResidentFlash\\VXRoad\\Route", u"\\ResidentFlash\\VXRoad\\User\\Capture",
            u"\\ResidentFlash\\VXRoad\\User\\pos.dat", u"\\SDMMC\\kaTrip\\VXRoad" })
        EXPECT_TRUE(Exists(path)) << ce::Utf8FromWide(path);
    for (const char16_t* path :
        { u"\\kaTrip", u"\\ResidentFlash\\Quilmet\\UseBlock", u"\\SDMMC\\NAM_COMPLETE", u"\\SDMMC\\R7_Naming.exe" })
        EXPECT_FALSE(Exists(path)) << ce::Utf8FromWide(path);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\VXRoad", 0, 0, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(SampleDevice, MiddlewareLoadsByItsNameWithTheEntryPointsTheLauncherCalls)
{
    HMODULE library = LoadLibraryW(u"MiddleWare.dll");
    ASSERT_NE(library, nullptr);
    EXPECT_NE(GetProcAddressW(library, u"RegisterClient"), nullptr);
    EXPECT_NE(GetProcAddressW(library, u"DeregisterClient"), nullptr);
    FreeLibrary(library);
}

}

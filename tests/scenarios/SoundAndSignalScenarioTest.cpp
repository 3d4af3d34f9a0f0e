#include "Terminal.h"

#include "platform/gdi/GdiAccess.h"
#include "platform/gdi/Surface.h"
#include "platform/picture/Image.h"

#include <algorithm>

namespace {

using testing_support::kVolumeBar;
using testing_support::kVolumeButton;
using testing_support::kVolumeButtonMiddle;
using testing_support::Received;
using testing_support::SameRegion;

constexpr RECT kAntenna { 40, 20, 105, 50 };

class SoundAndSignal : public testing_support::TerminalScenario {
protected:
    // The scenarios watch the home screen, or start the programs they want.
    SoundAndSignal() { SetUsageLock(); }

    // The volume bar at a level, as the sample's pictures make it, placed
    // where it shows on the screen.
    ce::DecodedImage VolumeBar(int level) const
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 800, 480);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const ce::WString images = u"\\ResidentFlash\\Quilmet\\Launcher\\res\\Img\\";
        auto draw = [&](const char16_t* name, int x, int y, int w, int h) {
            ce::Image image;
            EXPECT_TRUE(image.Load((images + name).c_str(), ce::Image::FormatBmp));
            image.Draw(dc, kVolumeBar.left + x, kVolumeBar.top + y, w, h);
        };
        draw(u"VolumeBar_BG.bmp", 0, 0, 312, 50);
        for (int segment = 0; segment < level; ++segment)
            draw(u"vol_gage_11.bmp", 10 + 30 * segment, 4, 22, 42);
        auto surface = ce::SurfaceOfBitmap(bitmap);
        ce::DecodedImage picture { 800, 480, { surface->data(), surface->data() + 800 * 480 }, false };
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return picture;
    }
    // The volumes a program was told, in order.
    std::vector<std::int32_t> VolumeNotices(const std::string& program) const
    {
        std::vector<std::int32_t> volumes;
        for (const Received& message : ReceivedBy(program)) {
            if (message.msg == 1325 && message.wparam == 803)
                volumes.push_back(message.lparam);
        }
        return volumes;
    }
    static int Count(const std::vector<Received>& received, UINT msg, DWORD wparam, std::int32_t lparam)
    {
        return static_cast<int>(std::count_if(received.begin(), received.end(),
            [&](const Received& m) { return m.msg == msg && m.wparam == wparam && m.lparam == lparam; }));
    }
};

// A volume key shows the bar above every window for two seconds and steps
// the volume from the sample's 8 to 9. The navigation program, the DMB
// player and the settings program are told the volume when the bar shows
// (before the step), when it steps and when the bar hides.
TEST_F(SoundAndSignal, AVolumeKeyShowsTheBarOverEveryWindowAndTellsTheThreePrograms)
{
    StartLauncher(1.0);
    const std::vector<std::string> programs { "VXRoad.exe", "DMBPlayer.exe", "Setup.exe" };
    for (const std::string& program : programs)
        RunProgram("\\ResidentFlash\\programs\\" + program);
    ASSERT_TRUE(WaitFor([&] { return Termctl({ "find", "--title", "SETUP" }).exit_code == 0; }));
    std::vector<std::size_t> before;
    for (const std::string& program : programs)
        before.push_back(VolumeNotices(program).size());

    ASSERT_EQ(Termctl({ "key", "volup" }).exit_code, 0);
    EXPECT_TRUE(WaitFor([&] { return SameRegion(Screen(), VolumeBar(9), kVolumeBar); }, 1500));
    EXPECT_TRUE(WaitFor([&] { return !SameRegion(Screen(), VolumeBar(9), kVolumeBar); }, 5000));
    for (std::size_t i = 0; i < programs.size(); ++i) {
        auto since_key = [&] {
            std::vector<std::int32_t> notices = VolumeNotices(programs[i]);
            return std::vector<std::int32_t>(notices.begin() + static_cast<std::ptrdiff_t>(before[i]), notices.end());
        };
        EXPECT_TRUE(WaitFor([&] { return since_key().size() >= 3; })) << programs[i];
        EXPECT_EQ(since_key(), (std::vector<std::int32_t> { 8, 9, 9 })) << programs[i];
    }
    TermctlResult saved = Termctl({ "reg", "get", "HKCU", "ControlPanel\\Volume", "BakVol" });
    EXPECT_EQ(saved.exit_code, 0) << saved.err;
    EXPECT_NE(saved.out.find('9'), std::string::npos) << saved.out;
}

// The volume button mutes and unmutes, and so do the mute messages of
// other programs; the DMB player is told each time.
TEST_F(SoundAndSignal, MuteAndUnmuteReachTheDmbPlayerAndTheVolumeButtonShowsThem)
{
    StartLauncher();
    RunProgram("\\ResidentFlash\\programs\\DMBPlayer.exe");
    ASSERT_TRUE(WaitFor([&] { return Termctl({ "find", "--title", "DMBPLAYER" }).exit_code == 0; }));
    ASSERT_EQ(Termctl({ "key", "launcher" }).exit_code, 0);
    ASSERT_TRUE(WaitFor([&] { return SameRegion(Screen(), HomeScreen(0, false), kVolumeButton); }));

    Tap(kVolumeButtonMiddle.x, kVolumeButtonMiddle.y);
    EXPECT_TRUE(WaitFor([&] { return Count(ReceivedBy("DMBPlayer.exe"), 1324, 401, 0) == 1; }));
    EXPECT_TRUE(WaitFor([&] { return SameRegion(Screen(), HomeScreen(0, true), kVolumeButton); }));
    Tap(kVolumeButtonMiddle.x, kVolumeButtonMiddle.y);
    EXPECT_TRUE(WaitFor([&] { return Count(ReceivedBy("DMBPlayer.exe"), 1324, 401, 8) == 1; }));
    EXPECT_TRUE(WaitFor([&] { return SameRegion(Screen(), HomeScreen(0, false), kVolumeButton); }));

    ASSERT_EQ(Termctl({ "post", "--class", "LAUNCHER", "WM_USER+3000", "0", "0" }).exit_code, 0);
    EXPECT_TRUE(WaitFor([&] { return Count(ReceivedBy("DMBPlayer.exe"), 1324, 401, 0) == 2; }));
    ASSERT_EQ(Termctl({ "post", "--class", "LAUNCHER", "WM_USER+3001", "0", "0" }).exit_code, 0);
    EXPECT_TRUE(WaitFor([&] { return Count(ReceivedBy("DMBPlayer.exe"), 1324, 401, 8) == 2; }));
}

struct Signal {
    const char* rssi;
    const char* ecio;
    int level;
};

// The modem's status reports move the antenna through its levels.
TEST_F(SoundAndSignal, TheAntennaFollowsTheModemsSignal)
{
    StartLauncher();
    for (Signal signal : { Signal { "-84", "-6", 6 }, Signal { "-95", "-9", 4 }, Signal { "-100", "-13", 1 },
             Signal { "-125", "-5", 0 }, Signal { "-89", "-15", 2 } }) {
        SCOPED_TRACE(std::string(signal.rssi) + " dBm, " + signal.ecio + " dB");
        TermctlResult modem = Termctl({ "modem", "--rssi", signal.rssi, "--ecio", signal.ecio });
        ASSERT_EQ(modem.exit_code, 0) << modem.err;
        EXPECT_TRUE(WaitFor([&] { return SameRegion(Screen(), HomeScreen(signal.level, false), kAntenna); }));
    }
}

}

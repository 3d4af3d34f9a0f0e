/*
 * Runs the built launcher as a child process on a temporary device folder and watches it from
 * outside only: through termctl, screenshots, the files it writes and its exit code. The fixture
 * lays down the pictures, the configuration, one launcher item and a saved state before a launcher
 * starts. A start takes an unknown time, so the tests wait for a sign of it, such as the main
 * window or a file, before they act. Running launchers are ended with a signal, and the state file
 * is then compared with what was there at the start.
 */
#include "../platform/gdi/GoldenImage.h"
#include "../tools/TermctlRun.h"
#include "../ui/TestPictures.h"
#include "ChildProcess.h"

#include "platform/picture/PngCodec.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using testing_support::AntennaBars;
using testing_support::ChildProcess;
using testing_support::Framed;
using testing_support::WriteBmp;

const std::string kLauncherFolder = "ResidentFlash/Quilmet/Launcher/";
const std::string kImages = kLauncherFolder + "res/Img/";
constexpr auto kPatience = std::chrono::seconds(20);
// Device time runs at a twentieth of host time, so that the start of the
// navigation program (3 s) and of the call program (30 s) stay away.
const std::string kSlowTime = "0.05";
// As long as a real state file, but with bytes that no save here produces, so that a write of the
// state shows.
const std::string kUnwritten(9, '\xEE');

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tries the condition at least once and then every 50 ms. A condition that runs termctl takes time
// of its own, so the wait can last somewhat longer than kPatience.
template <typename Condition>
bool WaitFor(Condition condition)
{
    auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The launcher as the terminal runs it: a program of its own on the X
// server, with its pictures, one launcher item and the sample middleware,
// reached through termctl like every other program.
class LauncherProcess : public ::testing::Test {
protected:
    LauncherProcess()
    {
        auto picture = [this](const std::string& name, int width, int height, std::uint32_t fill, std::uint32_t frame) {
            WriteBmp(m_device, kImages + name, width, height, Framed(width, height, fill, frame));
        };
        picture("launcher_bg.bmp", 800, 480, 0x1E3A5F, 0x5FA8D3);
        picture("trelin_logo.bmp", 250, 100, 0xE8E8E8, 0x808080);
        // Seven pictures, one for each antenna level from 0 to 6.
        for (int level = 0; level < 7; ++level)
            WriteBmp(m_device, kImages + "antenna_lv" + std::to_string(level) + ".bmp", 65, 30, AntennaBars(level));
        picture("launcher_vol.bmp", 114, 49, 0x2E6FD8, 0xFFFFFF);
        picture("launcher_vol_mute.bmp", 114, 49, 0xC0392B, 0xFFFFFF);
        picture("VolumeBar_BG.bmp", 312, 50, 0x202020, 0x606060);
        picture("vol_gage_11.bmp", 22, 42, 0x7CFC00, 0x2E7D32);
        WriteBmp(m_device, "ResidentFlash/Test/item_1.bmp", 140, 110, Framed(140, 110, 0xD35400, 0x000000));
        WriteBmp(m_device, "ResidentFlash/Test/item_2.bmp", 140, 110, Framed(140, 110, 0xF5B041, 0x000000));
        m_device.WriteFile("ResidentFlash/Test/Program.exe", "");
        // The path under [setting] names the state file that the tests overwrite and read back.
        m_device.WriteFile(kLauncherFolder + "config.ini",
            "[path]\r\nnandflash=\\ResidentFlash\r\n"
            "[run]\r\nquilmet=\\ResidentFlash\\Quilmet\\Quilmet.exe\r\nkatrip=\\ResidentFlash\\VXRoad\\VXRoad.exe\r\n"
            "[setting]\r\ncompany=1\r\npath=\\ResidentFlash\\state.dat\r\n");
        m_device.WriteFile(kLauncherFolder + "launcher.dat",
            "[0]\r\nx=150\r\ny=130\r\nw=140\r\nh=110\r\ntitle=program\r\n"
            "respath1=\\ResidentFlash\\Test\\item_1.bmp\r\nrespath2=\\ResidentFlash\\Test\\item_2.bmp\r\n"
            "exepath=\\ResidentFlash\\Test\\Program.exe\r\nexetitle=Program\r\naction=excute\r\nenable=1\r\n");
        // Volume 7, backlight level 4.
        m_device.WriteFile("ResidentFlash/state.dat", std::string("\0\7\0\0\0\4\0\0\0", 9));
        // The modem's signal reaches the launcher through this library, so the antenna check
        // depends on the copy.
        std::filesystem::copy_file(MIDDLEWARE_LIBRARY, m_device.Host(kLauncherFolder + "MiddleWare.dll"));
    }

    // Does not wait until the launcher is ready; callers wait for its window, a file or its exit
    // code. The child lives as long as the returned pointer.
    std::unique_ptr<ChildProcess> StartLauncher(const std::vector<std::string>& options = {}) const
    {
        std::vector<std::string> argv { LAUNCHER_PATH, "--root", m_device.root().string() };
        argv.insert(argv.end(), options.begin(), options.end());
        return std::make_unique<ChildProcess>(argv, Output());
    }
    std::string Output() const { return m_device.Host("launcher.out").string(); }

    // Counts as shown only when termctl succeeds and also prints a window. Static, so that it can
    // be handed to WaitFor as it is.
    static bool MainWindowShown()
    {
        TermctlResult found = RunTermctl({ "find", "--class", "LAUNCHER", "--title", "Launcher" });
        return found.exit_code == 0 && !found.out.empty();
    }

    // The screen as termctl takes it.
    std::optional<ce::Surface> Screen() const
    {
        // The picture travels through a PNG file on the device. A failed command or a file that
        // cannot be decoded gives no surface instead of a test failure, so WaitFor can simply try
        // again.
        std::string path = m_device.Host("screen.png").string();
        if (RunTermctl({ "screenshot", path }).exit_code != 0)
            return std::nullopt;
        std::string bytes = Slurp(path);
        ce::DecodedImage image;
        if (!ce::PngCodec::Decode({ reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size() }, image))
            return std::nullopt;
        ce::Surface surface(image.width, image.height);
        // Pixels lie row by row: on an 800 wide screen, (10, 2) is entry 2 * 800 + 10 = 1610. The
        // mask drops the top eight bits, which leaves plain 24-bit colours to compare.
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x)
                surface.SetPixel(x, y, image.pixels[static_cast<std::size_t>(y) * image.width + x] & 0xFFFFFF);
        }
        return surface;
    }

    testing_support::TempDevice m_device;
};

TEST_F(LauncherProcess, StartsShowsItsHomeScreenAnswersTheTerminalAndEndsOnSigtermWithItsStateSaved)
{
    auto launcher = StartLauncher({ "--time-scale", kSlowTime });
    ASSERT_TRUE(WaitFor(MainWindowShown)) << Slurp(Output());

    // The modem's signal reaches the launcher through the middleware it
    // registers with once its window is made.
    ASSERT_TRUE(WaitFor([] { return RunTermctl({ "modem", "--rssi", "-60", "--ecio", "-10" }).exit_code == 0; }));
    // The sixth bar of the antenna picture (at 40, 20) lights at level 6
    // only.
    std::optional<ce::Surface> screen;
    // A strength of -60 with an Ec/Io of -10 gives level 6. The last picture taken stays in
    // `screen`, so the comparison below uses the very one that showed the sixth bar.
    EXPECT_TRUE(WaitFor([&] {
        screen = Screen();
        // Screen pixel (99, 30) is pixel (59, 10) of the antenna picture.
        return screen && screen->Pixel(40 + 59, 20 + 10) == AntennaBars(6)(59, 10);
    })) << "the home screen with the antenna at level 6";
    ASSERT_TRUE(screen);
    EXPECT_TRUE(testing_support::MatchesGolden(*screen, std::string(SHELL_TEST_DIR) + "/golden/launcher_home.png", 40));

    // Another program can send integers only: a popup text or a repaint
    // area from outside is never read as an address, and a short status
    // report is no report.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>> {
             { "send", "--title", "Launcher", "WM_USER+1004", "2", "1001" },
             { "send", "--title", "Launcher", "WM_USER+1004", "7", "16" },
             { "send", "--title", "Launcher", "WM_USER+1003", "8", "16" },
             { "send", "--title", "Launcher", "WM_USER+1130", "7", "16" },
             { "send", "--title", "Launcher", "WM_USER+1004", "3", "1001" },
             { "copydata", "--title", "Launcher", "9991", "--hex", "0000" },
         }) {
        TermctlResult sent = RunTermctl(words);
        EXPECT_EQ(sent.exit_code, 0) << words[3] << " " << words[4] << ": " << sent.err;
    }
    // The window has to outlast all six messages: a launcher that used 16 or 1001 as an address
    // would have crashed.
    EXPECT_TRUE(MainWindowShown());

    // Muting writes no state; the end saves it.
    m_device.WriteFile("ResidentFlash/state.dat", kUnwritten);
    EXPECT_EQ(RunTermctl({ "send", "--title", "Launcher", "WM_USER+3000", "0", "0" }).exit_code, 0);
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/state.dat"), kUnwritten);
    ASSERT_EQ(::kill(launcher->pid(), SIGTERM), 0);
    EXPECT_EQ(launcher->Wait(10000), 0) << Slurp(Output());
    // The launcher was muted when it ended, yet the first byte is 0 and the level is still 7, so
    // the next start has sound. The backlight level 4 comes from the state it started with.
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/state.dat"), std::string("\0\7\0\0\0\4\0\0\0", 9));
    // Read after the process has ended, so that the trace holds its last requests too.
    std::string trace = Slurp(m_device.Host(".device/trace.jsonl").string());
    EXPECT_NE(trace.find("\"request\":\"deregister_client\""), std::string::npos);
    EXPECT_FALSE(MainWindowShown());
}

TEST_F(LauncherProcess, ASecondLauncherEndsAtOnceWithCodeZero)
{
    auto first = StartLauncher({ "--time-scale", kSlowTime });
    ASSERT_TRUE(WaitFor(MainWindowShown)) << Slurp(Output());
    // Uses the same device folder while the first launcher still runs; finding that one is a
    // normal end and not an error.
    ChildProcess second({ LAUNCHER_PATH, "--root", m_device.root().string() });
    EXPECT_EQ(second.Wait(10000), 0);
    // SIGINT here, where the test above sends SIGTERM: both have to lead to an end with code 0.
    ASSERT_EQ(::kill(first->pid(), SIGINT), 0);
    EXPECT_EQ(first->Wait(10000), 0);
}

TEST_F(LauncherProcess, WithoutItsConfigurationTheLauncherEndsWithCode18)
{
    std::filesystem::remove(m_device.Host(kLauncherFolder + "config.ini"));
    auto launcher = StartLauncher();
    // The message box waits for an answer.
    TermctlResult box = RunTermctl({ "msgbox", "--wait", "10000", "--answer", "ok" });
    // The Korean text says that the system settings file cannot be found. The same command waits
    // for the box, prints its text and presses OK; the launcher ends only after that answer.
    EXPECT_NE(box.out.find("시스템 설정 파일을 찾을 수 없습니다."), std::string::npos) << box.out << box.err;
    EXPECT_EQ(launcher->Wait(10000), 18);
}

TEST_F(LauncherProcess, ADisplayThatCannotBeOpenedEndsItWithCode3UnlessHeadlessIsAsked)
{
    // No server listens on this display; the launchers below inherit it.
    std::string own_display = std::getenv("DISPLAY");
    ::setenv("DISPLAY", ":4093", 1);
    auto refused = StartLauncher();
    int refused_code = refused->Wait(10000);
    // Read before the next launcher starts, because that one writes to the same file.
    std::string said = Slurp(Output());
    // Has to start while DISPLAY still names the dead server. The variable is put back before the
    // first check, so a failed ASSERT cannot leave it changed for later tests.
    auto headless = StartLauncher({ "--headless", "--time-scale", kSlowTime });
    ::setenv("DISPLAY", own_display.c_str(), 1);

    EXPECT_EQ(refused_code, 3);
    EXPECT_NE(said.find("cannot open the display \":4093\"; give --headless"), std::string::npos) << said;
    EXPECT_NE(Slurp(m_device.Host(".device/debug.log").string()).find("cannot open the display \":4093\""),
        std::string::npos);

    // Headless, it starts and ends as usual, and shows nothing.
    ASSERT_TRUE(WaitFor([this] { return m_device.Exists(kLauncherFolder + "version.ini"); })) << Slurp(Output());
    // With no window to wait for, version.ini is the sign that the launcher has started. DISPLAY
    // is restored by now, so termctl looks at the real screen.
    EXPECT_FALSE(MainWindowShown());
    m_device.WriteFile("ResidentFlash/state.dat", kUnwritten);
    ASSERT_EQ(::kill(headless->pid(), SIGTERM), 0);
    EXPECT_EQ(headless->Wait(10000), 0);
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/state.dat"), std::string("\0\7\0\0\0\4\0\0\0", 9));
}

TEST_F(LauncherProcess, DevicesPrintsTheProfilesBindingsAndAProfileThatCannotBeReadEndsItWithCode4)
{
    // Plain files take the place of the backlight's sysfs folder. No file is made for the keys
    // device, so that one binding is missing.
    m_device.MakeFolder("unit/lcd");
    m_device.WriteFile("unit/lcd/max_brightness", "255\n");
    m_device.WriteFile("unit/lcd/brightness", "0\n");
    m_device.WriteFile("unit/profile.ini",
        "[backlight]\nsysfs = " + m_device.Host("unit/lcd").string()
            + "\n[keys]\ndevice = " + m_device.Host("unit/keys").string() + "\nvolume_up = KEY_LOUDER\n");
    const std::string profile = m_device.Host("unit/profile.ini").string();

    // Needs no root: it only prints the bindings and ends. Code 1 tells that at least one of them
    // does not work, although the backlight does.
    ChildProcess devices({ LAUNCHER_PATH, "--profile", profile, "--devices" }, Output());
    EXPECT_EQ(devices.Wait(10000), 1) << "a binding does not work";
    std::string lines = Slurp(Output());
    // One wrong name, one working device and one missing device: a failed binding must not keep
    // the others from being listed.
    for (const std::string& line : {
             profile + ":5: volume_up = \"KEY_LOUDER\" is not the name of a key or a switch",
             "backlight = " + m_device.Host("unit/lcd").string() + ": bound and working (max_brightness 255",
             "keys device = " + m_device.Host("unit/keys").string() + ": missing (No such file or directory)",
         })
        EXPECT_NE(lines.find(line), std::string::npos) << line << " not in:\n" << lines;

    // A profile that cannot be read is never guessed at.
    auto launcher = StartLauncher({ "--profile", m_device.Host("unit/none.ini").string() });
    EXPECT_EQ(launcher->Wait(10000), 4);
    EXPECT_NE(Slurp(Output()).find("cannot read the device profile"), std::string::npos) << Slurp(Output());
}

TEST_F(LauncherProcess, AMissingOrUnusableRootIsRefusedWithCode2)
{
    // A folder that is not there, a file in place of a folder, and a good root with a time scale
    // of 0. Wrong words and an unusable root end alike, with code 2 and the usage text.
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>> {
             { LAUNCHER_PATH, "--root", m_device.Host("nowhere").string() },
             { LAUNCHER_PATH, "--root", m_device.Host(kLauncherFolder + "config.ini").string() },
             { LAUNCHER_PATH, "--time-scale", "0", "--root", m_device.root().string() },
         }) {
        ChildProcess launcher(argv, Output());
        EXPECT_EQ(launcher.Wait(10000), 2) << argv[argv.size() - 1];
        EXPECT_NE(Slurp(Output()).find("usage: launcher"), std::string::npos);
    }
}

}

// The terminal on a desktop: scripts/run on an X server of the test's own
// (Xvfb, no window manager) shows the terminal's screen as one window, a
// nested X server (Xephyr), with the control panel beside it. Both servers
// are real; the hands on the desktop are XTEST's.

#include "DesktopHands.h"
#include "EmulatorRun.h"
#include "TermctlRun.h"
#include "XvfbServer.h"

#include "PanelLayout.h"

#include "platform/Win32.h"
#include "platform/gdi/GdiAccess.h"
#include "platform/gdi/Surface.h"
#include "platform/picture/DecodedImage.h"
#include "platform/picture/Image.h"
#include "platform/picture/PngCodec.h"
#include "support/TempDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using panel::ControlId;
using panel::PanelLayout;
using testing_support::DesktopHands;
using testing_support::EmulatorRun;
using testing_support::XvfbServer;

constexpr const char16_t* kImages = u"\\ResidentFlash\\Quilmet\\Launcher\\res\\Img\\";
// Right and bottom are exclusive, as SameRegion reads them: the antenna covers 65 by 30 pixels of
// the screen.
constexpr RECT kAntenna { 40, 20, 105, 50 };
// In the terminal's own pixels; a test adds the window's place on the desktop and multiplies by
// the zoom.
constexpr POINT kMessagesItem { 125, 332 };
// The first segment of the volume bar.
constexpr POINT kFirstSegment { 234 + 10 + 11, 420 + 25 };

std::string Slurp(const fs::path& path)
{
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The condition is tried at least once and then about every 50 ms, so it must bear repeating. What
// it assigns to captured variables stays: after a success they hold the values that met it. The
// limit is looked at between tries, so a slow condition can overrun it.
bool WaitFor(const std::function<bool()>& condition, int timeout_ms = 20000)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A copy of the sample terminal whose launcher starts no program on its
// own (the usage lock), so that the home screen stays in front.
void MakeTerminal(const fs::path& root)
{
    fs::copy(SAMPLE_DEVICE_DIR, root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The temporary stream creates the file empty and closes it at once; it has to be there before
    // the run starts.
    std::ofstream(root / "ResidentFlash/Quilmet/UseBlock");
}

// The screen of a terminal as termctl sees it, on its display.
ce::DecodedImage Screen(const fs::path& root, const std::string& display)
{
    fs::path file = root / ".device/screen.png";
    // This changes DISPLAY for the whole test process and does not put it back, so whoever runs
    // termctl afterwards has to set its own display first.
    setenv("DISPLAY", display.c_str(), 1);
    TermctlResult shot = RunTermctl({ "--root", root.string(), "screenshot", file.string() }, false);
    EXPECT_EQ(shot.exit_code, 0) << shot.err;
    std::string bytes = Slurp(file);
    ce::DecodedImage screen;
    ce::PngCodec::Decode(ce::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), screen);
    // The top byte is cleared so that whole pixels can be compared with colours from other
    // sources, also where a test compares the vectors directly without At.
    for (std::uint32_t& pixel : screen.pixels)
        pixel &= 0x00FFFFFF;
    return screen;
}

std::uint32_t At(const ce::DecodedImage& image, int x, int y)
{
    // Rows follow each other without padding. The coordinates are not checked; SameRegion compares
    // the sizes before it calls this.
    return image.pixels[static_cast<std::size_t>(y) * image.width + x] & 0x00FFFFFF;
}

bool SameRegion(const ce::DecodedImage& a, const ce::DecodedImage& b, const RECT& rect)
{
    // A picture too small for the region counts as different, so a polling test tries again
    // instead of reading past the pixels.
    if (a.width < rect.right || b.width < rect.right || a.height < rect.bottom || b.height < rect.bottom)
        return false;
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        for (LONG x = rect.left; x < rect.right; ++x) {
            if (At(a, x, y) != At(b, x, y))
                return false;
        }
    }
    return true;
}

// The home screen's background with the antenna of a level over it, as
// the sample's pictures make them and the launcher draws them: the
// antenna goes on the background once with the screen and once more as
// its own part.
ce::DecodedImage AntennaOverBackground(int level)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 800, 480);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const ce::WString images = kImages;
    ce::Image background;
    EXPECT_TRUE(background.Load((images + u"launcher_bg.bmp").c_str(), ce::Image::FormatBmp));
    background.Draw(dc, { 0, 0, 800, 480 });
    ce::Image antenna;
    ce::WString name = images + u"antenna_lv" + ce::WideFromUtf8(std::to_string(level)) + u".bmp";
    EXPECT_TRUE(antenna.Load(name.c_str(), ce::Image::FormatBmp));
    antenna.Draw(dc, kAntenna);
    antenna.Draw(dc, kAntenna);
    auto surface = ce::SurfaceOfBitmap(bitmap);
    ce::DecodedImage picture;
    picture.width = surface->width();
    picture.height = surface->height();
    // The pixels are copied out here because the surface belongs to the bitmap, which is deleted
    // below.
    picture.pixels.assign(surface->data(), surface->data() + static_cast<std::size_t>(picture.width) * picture.height);
    // The bitmap has to be out of the device context before DeleteObject, since GDI does not
    // delete a selected one.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

// The colour of one pixel of a launcher picture, with x and y counted from the picture's own
// corner, not the screen's. It spares a test a colour constant that would have to follow the
// sample's pictures.
std::uint32_t PictureColour(const char16_t* name, int x, int y)
{
    ce::Image image;
    EXPECT_TRUE(image.Load((ce::WString(kImages) + name).c_str(), ce::Image::FormatBmp));
    return image.pixels().pixels[static_cast<std::size_t>(y) * image.width() + x] & 0x00FFFFFF;
}

// A running terminal with its panel for each test. Tests act through m_hands, as a person at the
// desktop would, and look at the result from the other side, through termctl and the device's
// files. A window that did not appear leaves its optional empty, so a test asserts m_screen or
// m_panel before it uses the place.
class TerminalOnADesktop : public ::testing::Test {
protected:
    TerminalOnADesktop()
    {
        MakeTerminal(m_device.root());
        m_run = std::make_unique<EmulatorRun>(m_device.root(), m_desktop_server.display(), EmulatorRun::Mode::Emulator);
        m_screen = m_hands.WaitFor(m_run->Title());
        m_panel = m_hands.WaitFor("Control panel");
        // The panel has painted once it shows its first heading.
        WaitFor([&] { return m_panel && m_hands.Pixel(m_panel->x + 1, m_panel->y + 1) != 0; });
        setenv("DISPLAY", m_run->terminal_display().c_str(), 1);
    }

    TermctlResult Termctl(const std::vector<std::string>& arguments) const
    {
        // Set before each call, because Screen may have left DISPLAY on another server, as it does
        // in the test that compares with a direct run.
        setenv("DISPLAY", m_run->terminal_display().c_str(), 1);
        return RunTermctl(arguments);
    }

    bool IsRunning(const std::string& name) const
    {
        std::string listing = Termctl({ "ps" }).out;
        // The blank before and the line end after make the whole name count: "12 TextInbox.exe"
        // matches TextInbox.exe, while a longer name that merely contains it does not.
        return listing.find(" " + name + "\n") != std::string::npos;
    }

    // The loudspeaker's level, as the launcher keeps it in the registry.
    int VolumeLevel() const
    {
        TermctlResult word = Termctl({ "reg", "get", "HKCU", "ControlPanel\\Volume", "Volume" });
        // Base 0 accepts both a decimal number and one with the 0x prefix.
        DWORD value = static_cast<DWORD>(std::stoul(word.out, nullptr, 0));
        for (int level = 0; level <= 10; ++level) {
            // The level's byte is repeated in all four bytes of the value: level 3 is 75, or 0x4B,
            // and gives 0x4B4B4B4B. Level 10 is 0xFF and not 250. A value that fits no level gives
            // -1, which the tests' range checks or comparisons turn down.
            DWORD byte = level == 10 ? 0xFF : static_cast<DWORD>(25 * level);
            if (value == byte * 0x01010101u)
                return level;
        }
        return -1;
    }

    // A point of a panel control, on the desktop.
    POINT PanelPoint(POINT inside) const { return POINT { m_panel->x + inside.x, m_panel->y + inside.y }; }
    POINT Middle(ControlId id) const
    {
        // The layout counts from the panel's corner and the hands from the desktop's, so the
        // middle is moved by the place of the panel's window.
        const RECT& rect = PanelLayout::Of(id).rect;
        return PanelPoint({ (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 });
    }
    void Click(ControlId id) const
    {
        POINT point = Middle(id);
        m_hands.Click(point.x, point.y);
    }
    // A key of the desktop's keyboard, with the pointer over the panel so
    // that the panel has the keyboard.
    void PressKey(const std::string& key) const
    {
        POINT point = PanelPoint({ 320, 240 });
        m_hands.MoveTo(point.x, point.y);
        m_hands.KeyDown(key);
        m_hands.KeyUp(key);
    }

    ce::DecodedImage TerminalScreen() const { return Screen(m_device.root(), m_run->terminal_display()); }

    // The order of these members matters. The server must exist before the hands connect to its
    // display, and destruction goes backwards, so the run ends while its device folder and its X
    // server are still there.
    XvfbServer m_desktop_server { "1460x520" };
    DesktopHands m_hands { m_desktop_server.display() };
    testing_support::TempDevice m_device;
    std::unique_ptr<EmulatorRun> m_run;
    std::optional<DesktopHands::Place> m_screen;
    std::optional<DesktopHands::Place> m_panel;
};

TEST_F(TerminalOnADesktop, TheTerminalsScreenIsOneWindowShowingWhatADirectRunShows)
{
    ASSERT_TRUE(m_screen) << m_run->Output();
    EXPECT_EQ(m_screen->width, 800);
    EXPECT_EQ(m_screen->height, 480);
    ASSERT_TRUE(m_panel) << m_run->Output();
    // At or past the screen's right edge means that the panel covers none of it, so the pixels
    // read from the desktop below are the terminal's own.
    EXPECT_GE(m_panel->x, m_screen->x + m_screen->width) << "the panel stands beside the screen";
    EXPECT_FALSE(m_hands.Find("Launcher")) << "no program of the terminal is a window of the desktop";

    // The same sample terminal, run the old way on an X server of its own.
    XvfbServer direct_server;
    // A second root of its own keeps the two launchers from sharing a state file or a registry.
    testing_support::TempFolder direct_root("ce-direct");
    fs::path root = direct_root.Host("terminal");
    MakeTerminal(root);
    ce::DecodedImage direct;
    {
        EmulatorRun direct_run(root, direct_server.display(), EmulatorRun::Mode::Direct);
        EXPECT_TRUE(WaitFor([&] {
            direct = Screen(root, direct_server.display());
            // The signal reaches the launcher some time after its start. Waiting for level 6 makes
            // sure that the picture kept in `direct` is the settled screen; it outlives the run,
            // which ends with this block.
            return SameRegion(direct, AntennaOverBackground(6), kAntenna);
        })) << "the direct run shows the home screen with the modem's signal";
    }
    ce::DecodedImage emulated;
    EXPECT_TRUE(WaitFor([&] {
        emulated = TerminalScreen();
        return SameRegion(emulated, direct, { 0, 0, 800, 480 });
    })) << "the terminal's screen is the direct run's, pixel for pixel";
    // What the window shows on the desktop is that screen.
    std::vector<std::uint32_t> window = m_hands.Pixels(m_screen->x, m_screen->y, 800, 480);
    // Compared only after the wait above, with the very picture that matched, so all three views
    // are shown to agree: direct run, termctl and desktop.
    EXPECT_EQ(window, std::vector<std::uint32_t>(emulated.pixels.begin(), emulated.pixels.end()));

    // A click on the window is a tap on the terminal's screen.
    m_hands.Click(m_screen->x + kMessagesItem.x, m_screen->y + kMessagesItem.y);
    EXPECT_TRUE(WaitFor([&] { return IsRunning("TextInbox.exe"); })) << "the item's program starts";
}

TEST_F(TerminalOnADesktop, ThePanelsControlsDoWhatTheySay)
{
    ASSERT_TRUE(m_panel) << m_run->Output();
    // Taken from the gauge picture itself; the first case looks for this colour on the screen at
    // kFirstSegment.
    const std::uint32_t segment = PictureColour(u"vol_gage_11.bmp", 11, 21);
    int level = VolumeLevel();
    // The lower bound also catches the -1 of an unknown value, and the upper one leaves room for
    // the step up to at most 10.
    ASSERT_GE(level, 1);
    ASSERT_LE(level, 9);
    fs::path state = m_device.Host("ResidentFlash/Quilmet/Launcher/state.dat");
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<bool()> done;
    };
    // The order counts, as each case starts from what the one before it left: the key undoes the
    // volume step, the second camera click undoes the first, and the antenna goes from 6 to 3 and
    // then to 0.
    const Case cases[] = {
        { "volume + shows the volume bar and raises the volume", [&] { Click(ControlId::VolumeUp); },
            [&] { return At(TerminalScreen(), kFirstSegment.x, kFirstSegment.y) == segment && VolumeLevel() == level + 1; } },
        { "the volume key - on the keyboard lowers it again", [&] { PressKey("minus"); },
            [&] { return VolumeLevel() == level; } },
        { "the camera line on starts the camera program", [&] { Click(ControlId::RearCamera); },
            [&] { return IsRunning("RearCAM.exe"); } },
        { "the camera line off closes it", [&] { Click(ControlId::RearCamera); },
            [&] { return !IsRunning("RearCAM.exe"); } },
        { "the RSSI slider at -100 dBm moves the antenna to level 3",
            [&] {
                // SliderX turns the value into a place along the slider, so the click follows the
                // layout if the slider is moved or resized.
                const panel::Control& slider = PanelLayout::Of(ControlId::Rssi);
                POINT point = PanelPoint({ PanelLayout::SliderX(slider, -100), (slider.rect.top + slider.rect.bottom) / 2 });
                m_hands.Click(point.x, point.y);
            },
            [&] { return SameRegion(TerminalScreen(), AntennaOverBackground(3), kAntenna); } },
        { "no modem takes the antenna to level 0", [&] { Click(ControlId::NoModem); },
            [&] { return SameRegion(TerminalScreen(), AntennaOverBackground(0), kAntenna); } },
        { "the backup message runs a backup pass", [&] { Click(ControlId::Backup); },
            [&] { return m_device.DebugLog().find("Ready to Backup") != std::string::npos; } },
        { "the power mode saves the state",
            [&] {
                // Emptied first, so that a size of 9 bytes can only come from a save made after
                // the click and not from an older state file. The stream is closed before the
                // click to be out of the launcher's way.
                std::ofstream emptied(state, std::ios::trunc);
                emptied.close();
                Click(ControlId::PowerSave);
            },
            [&] { return fs::exists(state) && fs::file_size(state) == 9; } },
        { "the service taps ask whether to quit", [&] { Click(ControlId::ServiceTaps); },
            [&] { return Termctl({ "msgbox" }).out == "Launcher\nQuit?\n"; } },
    };
    for (const Case& c : cases) {
        c.act();
        // EXPECT and not ASSERT: a control that fails is named by its case, and the others are
        // still tried.
        EXPECT_TRUE(WaitFor(c.done)) << c.what;
    }
    // The question is answered with no so that the launcher goes on running for the screenshot and
    // for the way to the desktop below.
    EXPECT_EQ(Termctl({ "msgbox", "--answer", "no" }).exit_code, 0);

    // The screenshot goes where the run command's build is, named by the
    // time it was taken.
    auto shots = [] {
        std::set<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(BUILD_DIR)) {
            std::string name = entry.path().filename().string();
            if (name.starts_with("terminal-") && name.ends_with(".png"))
                found.insert(entry.path());
        }
        return found;
    };
    // Screenshots left by earlier runs are listed before the click, so that only a new name counts
    // as the result.
    std::set<fs::path> before = shots();
    // Taken before the click, as the picture that the saved file has to match.
    ce::DecodedImage shown = TerminalScreen();
    Click(ControlId::Screenshot);
    std::optional<fs::path> taken;
    EXPECT_TRUE(WaitFor([&] {
        for (const fs::path& shot : shots()) {
            // A file that has just been created and is still empty is passed over until a later
            // try.
            if (!before.count(shot) && fs::file_size(shot) > 0)
                taken = shot;
        }
        return taken.has_value();
    })) << "the screenshot button saves the terminal's screen";
    if (taken) {
        std::string bytes = Slurp(*taken);
        ce::DecodedImage saved;
        EXPECT_TRUE(
            ce::PngCodec::Decode(ce::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), saved));
        for (std::uint32_t& pixel : saved.pixels)
            pixel &= 0x00FFFFFF;
        EXPECT_TRUE(SameRegion(saved, shown, { 0, 0, 800, 480 })) << "it is the terminal's screen";
        // Removed because it lies in the build folder, which outlives the test's temporary
        // folders.
        fs::remove(*taken);
    }

    Click(ControlId::LeaveToDesktop);
    // Both halves are needed: the launcher has to be gone and the shell has to be there in the
    // same look at the list.
    EXPECT_TRUE(WaitFor([&] { return !IsRunning("Launcher.exe") && IsRunning("explorer.exe"); }))
        << "the launcher leaves to the desktop shell";
}

TEST_F(TerminalOnADesktop, ACardPutInBeforeARestartTakesItsMapDataIntoFlash)
{
    ASSERT_TRUE(m_panel) << m_run->Output();
    testing_support::TempFolder maps("ce-maps");
    maps.WriteFile("VXRoad/Map/KOR_New.dat", "new map data");
    DWORD first = 0;
    std::string listing = Termctl({ "ps" }).out;
    std::size_t at = listing.find(" Launcher.exe");
    ASSERT_NE(at, std::string::npos) << listing;
    // The id stands at the start of the launcher's line. In "12 Foo.exe\n34 Launcher.exe" the
    // blank is at 13 and the line end before it at 10, so reading starts at 11 and gives 34. On
    // the first line rfind finds nothing, and npos + 1 wraps round to 0, the start of the text.
    first = static_cast<DWORD>(std::stoul(listing.substr(listing.rfind('\n', at) + 1)));

    // The folder is typed into the panel, as a person does.
    Click(ControlId::CardFolder);
    m_hands.Type(maps.Host("VXRoad").string());
    m_hands.KeyDown("Return");
    m_hands.KeyUp("Return");
    // The card gets the folder under its own name, VXRoad, below kaTrip. An ASSERT, since nothing
    // after this means anything with an empty card.
    ASSERT_TRUE(WaitFor([&] { return m_device.Exists("SDMMC/kaTrip/VXRoad/Map/KOR_New.dat"); }))
        << "the card holds the folder";
    EXPECT_FALSE(m_device.Exists("ResidentFlash/VXRoad/Map/KOR_New.dat")) << "not before the launcher starts";

    Click(ControlId::RestartLauncher);
    EXPECT_TRUE(WaitFor([&] {
        std::string now = Termctl({ "ps" }).out;
        // The name alone would also be met by the old launcher while it is still running, so its
        // former id must be gone from the list too.
        return now.find(" Launcher.exe") != std::string::npos && now.find(std::to_string(first) + " Launcher.exe") == std::string::npos;
    })) << "a new launcher runs";
    EXPECT_TRUE(WaitFor([&] { return m_device.Exists("ResidentFlash/VXRoad/Map/KOR_New.dat"); }));
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/VXRoad/Map/KOR_New.dat"), "new map data");
    // The card is emptied once every file reached flash, a moment after
    // the last one did.
    EXPECT_TRUE(WaitFor([&] { return !m_device.Exists("SDMMC/kaTrip"); })) << "and off the card";
    EXPECT_TRUE(WaitFor([&] { return SameRegion(TerminalScreen(), AntennaOverBackground(6), kAntenna); }))
        << "the new launcher is told the modem's signal";
}

TEST_F(TerminalOnADesktop, ClosingTheTerminalsWindowEndsItAndSavesItsState)
{
    ASSERT_TRUE(m_screen) << m_run->Output();
    int level = VolumeLevel();
    ASSERT_LE(level, 9);
    Click(ControlId::VolumeUp);
    ASSERT_TRUE(WaitFor([&] { return VolumeLevel() == level + 1; }));

    // A window manager closes a window that offers no other way by cutting
    // its client's connection.
    m_hands.KillClientOf(m_screen->window);
    // Nobody sends a SIGINT here: the run has to notice the lost window by itself and still end
    // with 0. The wait also marks the run as ended, so the fixture's destructor leaves it alone.
    EXPECT_EQ(m_run->WaitForEnd(30000), 0) << m_run->Output();
    std::string state = m_device.ReadFile("ResidentFlash/Quilmet/Launcher/state.dat");
    // The size is asserted before state[1] is read.
    ASSERT_EQ(state.size(), 9u);
    // The level's lowest byte; levels go up to 10, so this one byte tells them apart. The cast to
    // unsigned char keeps the sign out of the comparison.
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(state[1])), level + 1) << "the volume is saved";
    EXPECT_EQ(Termctl({ "ps" }).out, "") << "the programs it started ended";
    EXPECT_TRUE(WaitFor([&] { return !m_hands.Find("Control panel"); })) << "and so did the panel";
}

// The same with --zoom 2, on a desktop large enough for it.
class ZoomedTerminal : public ::testing::Test {
protected:
    ZoomedTerminal()
    {
        MakeTerminal(m_device.root());
        m_run = std::make_unique<EmulatorRun>(
            m_device.root(), m_desktop_server.display(), EmulatorRun::Mode::Emulator, 2);
        m_screen = m_hands.WaitFor(m_run->Title());
    }

    // The width leaves 660 pixels beside the doubled screen of 1600, as much as 1460 leaves beside
    // 800 in the other fixture. The members stand in the same order as there, for the same reason.
    XvfbServer m_desktop_server { "2260x980" };
    DesktopHands m_hands { m_desktop_server.display() };
    testing_support::TempDevice m_device;
    std::unique_ptr<EmulatorRun> m_run;
    std::optional<DesktopHands::Place> m_screen;
};

TEST_F(ZoomedTerminal, ItsWindowShowsEachPixelAsASquareAndTakesTapsAtTheScreensScale)
{
    ASSERT_TRUE(m_screen) << m_run->Output();
    EXPECT_EQ(m_screen->width, 1600) << "the nested server's own window left the desktop";
    EXPECT_EQ(m_screen->height, 960);
    auto doubled = [](const ce::DecodedImage& screen) {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 2 * screen.height; ++y) {
            // Halving drops the remainder, so the window's pixels 2 and 3 both come from the
            // screen's pixel 1. The rows are built one after another, the order in which they are
            // compared with the desktop's pixels.
            for (int x = 0; x < 2 * screen.width; ++x)
                pixels.push_back(At(screen, x / 2, y / 2));
        }
        return pixels;
    };
    EXPECT_TRUE(WaitFor([&] {
        // Both pictures are taken anew on each try, because the screen may change between one try
        // and the next.
        ce::DecodedImage screen = Screen(m_device.root(), m_run->terminal_display());
        return m_hands.Pixels(m_screen->x, m_screen->y, 1600, 960) == doubled(screen);
    })) << "every pixel of the terminal's screen is a 2x2 square, none mixed with another";

    // The added 1 aims at the lower right pixel of the item's square: 2 * 125 + 1 = 251 and 2 *
    // 332 + 1 = 665, which halve to 125 and 332 again. A tap taken without scaling would land
    // elsewhere.
    m_hands.Click(m_screen->x + 2 * kMessagesItem.x + 1, m_screen->y + 2 * kMessagesItem.y + 1);
    EXPECT_TRUE(WaitFor([&] {
        // This fixture has no Termctl helper, so the display is set by hand before the call.
        setenv("DISPLAY", m_run->terminal_display().c_str(), 1);
        return RunTermctl({ "ps" }).out.find(" TextInbox.exe\n") != std::string::npos;
    })) << "the item under the pointer starts its program";

    // Here the window is closed through Close, where the test without zoom cuts the client's
    // connection; the run has to end with 0 and save its state either way.
    m_hands.Close(m_screen->window);
    EXPECT_EQ(m_run->WaitForEnd(30000), 0) << m_run->Output();
    EXPECT_TRUE(m_device.Exists("ResidentFlash/Quilmet/Launcher/state.dat")) << "the state is saved";
}

}

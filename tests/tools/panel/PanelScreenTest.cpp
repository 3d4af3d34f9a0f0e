// The control panel's screen, drawn as its window draws it, against
// pictures kept beside the tests.

#include "PanelPainter.h"

#include "platform/gdi/GdiAccess.h"
#include "platform/gdi/Surface.h"
#include "platform/Win32.h"
#include "tests/platform/gdi/GoldenImage.h"

#include <gtest/gtest.h>

namespace {

using panel::PanelLayout;
using panel::PanelPainter;
using panel::PanelView;
using panel::TerminalState;

// Antialiased text differs a little between FreeType versions.
constexpr int kTextTolerance = 40;

std::string Golden(const char* name)
{
    return std::string(PANEL_TEST_DIR) + "/golden/" + name;
}

// The sample terminal as the panel finds it just after the run command
// started it.
TerminalState SampleTerminal()
{
    TerminalState terminal;
    terminal.volume_level = 8;
    terminal.saved_volume = 8;
    terminal.backlight_value = 10;
    terminal.modem = middleware::ModemSignal { -84.0f, -6.0f };
    terminal.card = terminal::SdCard::Content {};
    terminal.programs = { "LinkAgent.exe", "HealthWatch.exe", "Launcher.exe" };
    terminal.debug_lines = {
        "StoreMem(20480), RamMem(102400), Page(4096)",
        "'UseMemoryDisk' - Boot-Up Scenario - Caching kaTrip-Data from RA to Memory",
        "XCopy Time[0]!!",
        " Ready to GatherFileInfo at Start ----------- =========== ----------- ===========",
        "VXRoad\\Config\\VXRoad.ini (141)",
        "\t CD[20270103 195702], LWD[20270103 194924] ",
        "VXRoad\\Map\\KOR_Base.dat (102400)",
        "\t CD[20270103 195702], LWD[20270103 194924] ",
        "VXRoad\\User\\pos.dat (24)",
        "\t CD[20270103 195702], LWD[20270103 194924] ",
        "VXRoad\\Route\\LastRoute.rte (103)",
        "\t CD[20270103 195702], LWD[20270103 194924] ",
        "Gathered File count is [12]",
    };
    return terminal;
}

ce::Surface Paint(const TerminalState& terminal, const PanelView& view)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, PanelLayout::kWidth, PanelLayout::kHeight);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PanelPainter::Paint(dc, terminal, view);
    ce::Surface picture = *ce::SurfaceOfBitmap(bitmap);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

TEST(PanelScreen, AsItOpensOnTheSampleTerminal)
{
    EXPECT_TRUE(testing_support::MatchesGolden(Paint(SampleTerminal(), PanelView {}), Golden("panel_default.png"),
        kTextTolerance));
}

TEST(PanelScreen, WithTheCameraLineOnAndItsProgramRunning)
{
    TerminalState terminal = SampleTerminal();
    terminal.programs.push_back("RearCAM.exe");
    PanelView view;
    view.camera_on = true;
    view.status = u"The rear camera's line is on";
    EXPECT_TRUE(testing_support::MatchesGolden(Paint(terminal, view), Golden("panel_camera_on.png"), kTextTolerance));
}

}

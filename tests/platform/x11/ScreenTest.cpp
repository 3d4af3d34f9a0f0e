// The screen of the terminal as other programs and a person's hands see
// it: what a window painted, taps, message boxes and top-most windows.

#include "MessageRecorder.h"
#include "PeerProcess.h"

#include "platform/picture/PngCodec.h"
#include "platform/window/MessageBoxPolicy.h"
#include "platform/window/WindowApi.h"
#include "platform/x11/MessageBoxPicture.h"
#include "platform/x11/X11Display.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

namespace {

using testing_support::MessageRecorder;
using testing_support::PumpUntil;
using testing_support::RunTermctlPumping;

// Pixels are compared as 0xRRGGBB, but a COLORREF keeps red in its low byte: RGB(255, 0, 0) is
// 0x0000FF. Red paint therefore shows a mix-up of the two orders; green, the same in both, cannot.
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;

// Paints its window white with a coloured square, as a program's
// WM_PAINT would.
void PaintSquare(MessageRecorder& recorder, COLORREF color, RECT square)
{
    // The handler runs after this function has returned, so it holds its colour and square by
    // value. BeginPaint and EndPaint also mark the window as painted; without them WM_PAINT would
    // keep coming.
    recorder.On(WM_PAINT, [color, square](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        PAINTSTRUCT paint;
        HDC hdc = BeginPaint(hwnd, &paint);
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(hdc, &square, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &paint);
        return 0;
    });
}

// Takes a fresh capture of the whole screen on each call, so a PumpUntil condition sees the newest
// picture. A failed capture gives 0xDEAD, which is none of the colours the tests wait for, so the
// wait goes on.
std::uint32_t ScreenPixel(int x, int y)
{
    auto screen = ce::X11Display::Capture(nullptr);
    return screen ? screen->Pixel(x, y) : 0xDEADu;
}

class Screen : public ::testing::Test {
protected:
    // The policy is reached through a static call and outlasts the test object, so a setting left
    // behind could reach the next test.
    void TearDown() override { ce::MessageBoxPolicy::Reset(); }

    testing_support::TempDevice m_device;
};

TEST_F(Screen, WhatAWindowPaintedIsWhatTermctlScreenshotSees)
{
    MessageRecorder recorder;
    PaintSquare(recorder, RGB(255, 0, 0), RECT { 20, 10, 60, 30 });
    HWND hwnd = recorder.Create(u"Painted", 0);
    MoveWindow(hwnd, 100, 60, 200, 100, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    // With the window at (100, 60) the square covers 120 to 159 across and 70 to 89 down on the
    // screen, so (130, 80) lies inside it.
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(130, 80) == kRed; }));

    std::string window_png = m_device.Host("window.png").string();
    // The title is given in lower case while the window is called "Painted": the match must ignore
    // case.
    auto shot = RunTermctlPumping({ "screenshot", window_png, "--title", "painted" });
    ASSERT_EQ(shot.exit_code, 0) << shot.output;
    std::string bytes = testing_support::ReadHostFile(window_png);
    ce::DecodedImage image;
    ASSERT_TRUE(ce::PngCodec::Decode(ce::Bytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()), image));
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 100);
    struct Probe {
        int x;
        int y;
        std::uint32_t rgb;
    };
    // FillRect leaves out the right and bottom edges, so (59, 29) is the last red pixel and (60,
    // 30) is already white. The image is stored row by row: (59, 29) is at 29 * 200 + 59 = 5859.
    // The mask drops the byte above the colour.
    for (Probe probe :
        { Probe { 20, 10, kRed }, Probe { 59, 29, kRed }, Probe { 60, 30, 0xFFFFFF }, Probe { 5, 5, 0xFFFFFF } })
        EXPECT_EQ(image.pixels[static_cast<std::size_t>(probe.y) * image.width + probe.x] & 0xFFFFFF, probe.rgb)
            << probe.x << "," << probe.y;

    std::string screen_png = m_device.Host("screen.png").string();
    ASSERT_EQ(RunTermctlPumping({ "screenshot", screen_png }).exit_code, 0);
    bytes = testing_support::ReadHostFile(screen_png);
    ASSERT_TRUE(ce::PngCodec::Decode(ce::Bytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()), image));
    EXPECT_EQ(image.width, 800);
    EXPECT_EQ(image.pixels[80 * 800 + 130] & 0xFFFFFF, kRed);
}

TEST_F(Screen, ATapArrivesAsButtonDownAndUpAtThePointInTheWindow)
{
    MessageRecorder recorder;
    HWND hwnd = recorder.Create(u"Launcher", 0);
    MoveWindow(hwnd, 100, 60, 200, 100, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    // The tap has to wait until the window's white shows, since a click can only reach a window
    // that is already on the screen.
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(110, 70) == 0xFFFFFFu; }));

    auto tap = RunTermctlPumping({ "tap", "150", "90" });
    ASSERT_EQ(tap.exit_code, 0) << tap.output;
    ASSERT_TRUE(PumpUntil([&] { return recorder.Messages({ WM_LBUTTONDOWN, WM_LBUTTONUP }).size() == 2; }));
    std::vector<testing_support::Seen> taps;
    for (const auto& seen : recorder.Log()) {
        if (seen.message == WM_LBUTTONDOWN || seen.message == WM_LBUTTONUP)
            taps.push_back(seen);
    }
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(taps[0].wParam, MK_LBUTTON);
    EXPECT_EQ(taps[1].message, WM_LBUTTONUP);
    // The tap at (150, 90) on the screen, less the window's corner at (100, 60), gives (50, 30): x
    // in the low word of lParam, y in the high word.
    for (const auto& seen : taps) {
        EXPECT_EQ(LOWORD(seen.lParam), 50);
        EXPECT_EQ(HIWORD(seen.lParam), 30);
    }
}

TEST_F(Screen, AMessageBoxIsARealWindowThatTermctlReadsAndAnswers)
{
    MessageRecorder recorder;
    HWND owner = recorder.Create(u"Launcher", WS_VISIBLE);
    std::string output = m_device.Host("msgbox.out").string();
    // MessageBoxW below blocks until the box is answered, so the answering program has to be
    // started first.
    auto termctl = testing_support::StartTermctl({ "msgbox", "--answer", "yes", "--wait", "15000" }, output);

    EXPECT_EQ(MessageBoxW(owner, u"바탕 화면으로 나가시겠습니까?", u"Launcher", MB_YESNO), IDYES);
    EXPECT_EQ(termctl->Wait(15000), 0);
    EXPECT_EQ(testing_support::ReadHostFile(output), "Launcher\n바탕 화면으로 나가시겠습니까?\n");
    EXPECT_EQ(FindWindowW(u"Dialog", nullptr), nullptr) << "the box is gone";
}

TEST_F(Screen, AMessageBoxIsAnsweredByAClickOnItsButtonAndMeanwhileTakesItsOwnersInput)
{
    MessageRecorder recorder;
    HWND owner = recorder.Create(u"Launcher", WS_VISIBLE);
    MoveWindow(owner, 0, 0, 800, 480, TRUE);
    // Once the box is up, a click on the owner, then one on "Yes" (the
    // answer nobody would give headless).
    recorder.On(WM_USER + 1, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        HWND box = FindWindowW(u"Dialog", u"Quit");
        if (!box)
            return 0;
        auto info = ce::X11Display::Describe(box);
        // The box is drawn again only to learn where its buttons lie. Their rectangles are
        // relative to the picture, so the box's corner on the screen is added to the middle of
        // "Yes", the first button.
        auto picture = ce::MessageBoxPicture::Draw(u"Quit", u"Sure?", MB_YESNO, SIZE { 800, 480 });
        RECT yes = picture.buttons().at(0).rect;
        ce::X11Display::FakePointer(5, 5, true);
        ce::X11Display::FakePointer(5, 5, false);
        int x = info->rect.left + (yes.left + yes.right) / 2;
        int y = info->rect.top + (yes.top + yes.bottom) / 2;
        ce::X11Display::FakePointer(x, y, true);
        ce::X11Display::FakePointer(x, y, false);
        return 0;
    });
    // Posted, not sent: the message stays queued until MessageBoxW runs its own message loop, when
    // the box can be found. Sent, it would run at once and find none.
    PostMessageW(owner, WM_USER + 1, 0, 0);
    EXPECT_EQ(MessageBoxW(owner, u"Sure?", u"Quit", MB_YESNO), IDYES);
    // Delivers what is still queued, so that a late click on the owner would be in the log before
    // the check.
    MessageRecorder::Pump();
    EXPECT_TRUE(recorder.Messages({ WM_LBUTTONDOWN, WM_LBUTTONUP }).empty()) << "the owner is disabled meanwhile";
}

TEST_F(Screen, ATopMostWindowStaysAboveWindowsThatOtherProgramsShowLater)
{
    MessageRecorder recorder;
    PaintSquare(recorder, RGB(0, 255, 0), RECT { 0, 0, 50, 50 });
    HWND popup = recorder.Create(u"VOLUMEBAR", 0, WS_EX_TOPMOST);
    MoveWindow(popup, 10, 10, 50, 50, FALSE);
    ShowWindow(popup, SW_SHOW);
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(20, 20) == kGreen; }));

    testing_support::PeerProcess peer("Quilmet", "Quilmet");
    ASSERT_TRUE(peer.hwnd());
    // The program paints its dark background over the whole screen (its
    // title sits in the middle).
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(400, 120) == 0x2A3340u; }));
    // The corner is green already, so waiting for green would prove nothing. The pause gives a
    // wrong change of the stacking order time to show.
    testing_support::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(ScreenPixel(20, 20), kGreen);
}

TEST_F(Screen, SetWindowPosMovesAWindowIntoAndOutOfTheTopMostBandWithoutActivatingIt)
{
    constexpr std::uint32_t kPeerBackground = 0x2A3340;
    MessageRecorder recorder;
    PaintSquare(recorder, RGB(0, 255, 0), RECT { 0, 0, 50, 50 });
    HWND window = recorder.Create(u"Ordinary", 0);
    MoveWindow(window, 10, 10, 50, 50, FALSE);
    ShowWindow(window, SW_SHOW);
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(20, 20) == kGreen; }));
    testing_support::PeerProcess peer("Quilmet", "Quilmet");
    ASSERT_TRUE(peer.hwnd());
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(20, 20) == kPeerBackground; })) << "the other program covers it";

    // SWP_NOMOVE and SWP_NOSIZE make the zero position and size ignored, so only the stacking
    // order changes.
    EXPECT_TRUE(SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(20, 20) == kGreen; })) << "top-most: above the other program";
    SetForegroundWindow(peer.hwnd());
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == peer.hwnd(); }));
    testing_support::PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(ScreenPixel(20, 20), kGreen) << "and it stays there when the other program comes to the front";
    EXPECT_EQ(GetActiveWindow(), nullptr) << "never activated";

    EXPECT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    // HWND_NOTOPMOST leaves the window above the other ordinary ones, so it could still cover the
    // peer. Only bringing the peer forward shows that it has left the top-most band.
    SetForegroundWindow(peer.hwnd());
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(20, 20) == kPeerBackground; })) << "an ordinary window again";

    EXPECT_TRUE(SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(20, 20) == kGreen; })) << "raised on its own";
    EXPECT_TRUE(SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_TRUE(PumpUntil([] { return ScreenPixel(20, 20) == kPeerBackground; })) << "and put at the bottom";
    EXPECT_EQ(GetForegroundWindow(), peer.hwnd());
}

}

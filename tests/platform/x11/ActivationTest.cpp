// Activation between this program and another on one X server, as the
// device does it: the window in front is the one the server has in front,
// and this program's windows come above another program's only when asked.

#include "MessageRecorder.h"
#include "PeerProcess.h"

#include "platform/window/WindowApi.h"
#include "platform/x11/X11Display.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <vector>

namespace {

using testing_support::MessageRecorder;
using testing_support::PeerProcess;
using testing_support::PumpUntil;
using testing_support::Seen;

constexpr COLORREF kRedBrush = RGB(255, 0, 0);
// Red as the screen's pixels hold it.
constexpr std::uint32_t kRedPixel = 0xFF0000;

// What a window heard about activation and focus: the message and, for
// WM_ACTIVATE, whether it was gained or lost.
struct FocusEvent {
    UINT message;
    WORD state;
    bool operator==(const FocusEvent&) const = default;
};

void PrintTo(const FocusEvent& event, std::ostream* out)
{
    *out << testing_support::MessageName(event.message);
    if (event.message == WM_ACTIVATE)
        *out << (event.state == WA_INACTIVE ? "(WA_INACTIVE)" : "(active)");
}

std::vector<FocusEvent> FocusEvents(MessageRecorder& recorder, HWND hwnd)
{
    std::vector<FocusEvent> events;
    for (const Seen& seen : recorder.Log()) {
        if (seen.hwnd != hwnd)
            continue;
        if (seen.message == WM_ACTIVATE)
            events.push_back({ WM_ACTIVATE, LOWORD(seen.wParam) });
        else if (seen.message == WM_SETFOCUS || seen.message == WM_KILLFOCUS)
            events.push_back({ seen.message, 0 });
    }
    return events;
}

class Activation : public ::testing::Test {
protected:
    // This program's main window covers the screen in red.
    HWND CreateMain()
    {
        m_recorder.On(WM_ERASEBKGND, [](HWND hwnd, UINT, WPARAM wParam, LPARAM) -> LRESULT {
            RECT client;
            GetClientRect(hwnd, &client);
            HBRUSH red = CreateSolidBrush(kRedBrush);
            FillRect(reinterpret_cast<HDC>(wParam), &client, red);
            DeleteObject(red);
            return 1;
        });
        HWND main = m_recorder.Create(u"Launcher", WS_VISIBLE);
        MoveWindow(main, 0, 0, 800, 480, TRUE);
        return main;
    }

    static std::uint32_t ScreenPixel(int x, int y)
    {
        auto screen = ce::X11Display::Capture(nullptr);
        return screen ? screen->Pixel(x, y) : 0u;
    }

    testing_support::TempDevice m_device;
    MessageRecorder m_recorder;
};

TEST_F(Activation, AnotherProgramInFrontStaysThereWhenOurTopMostPopupGoes)
{
    HWND main = CreateMain();
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == main && ScreenPixel(300, 200) == kRedPixel; }));
    PeerProcess other("DMBPlayer", "DMBPlayer", { "--rect", "100,100,400,200" });
    ASSERT_TRUE(other.hwnd());
    ASSERT_TRUE(PumpUntil([&] {
        return GetForegroundWindow() == other.hwnd() && !GetActiveWindow() && ScreenPixel(300, 200) != kRedPixel;
    }));

    // The volume bar: top-most, brought to the foreground, hidden later.
    HWND popup = m_recorder.Create(u"VOLUMEBAR", 0, WS_EX_TOPMOST);
    MoveWindow(popup, 234, 420, 312, 50, FALSE);
    ShowWindow(popup, SW_SHOW);
    SetForegroundWindow(popup);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == popup; }));
    m_recorder.Clear();
    ShowWindow(popup, SW_HIDE);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other.hwnd(); }));
    testing_support::PumpFor(std::chrono::milliseconds(200));

    EXPECT_EQ(FocusEvents(m_recorder, popup),
        (std::vector<FocusEvent> { { WM_ACTIVATE, WA_INACTIVE }, { WM_KILLFOCUS, 0 } }));
    EXPECT_TRUE(FocusEvents(m_recorder, main).empty()) << "the main window neither activated nor focused";
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_NE(ScreenPixel(300, 200), kRedPixel) << "the other program is still above the main window";
}

// With only this program's windows on the server, the window below the
// active one that goes takes over, as with others' windows among them.
TEST_F(Activation, HidingTheActiveWindowActivatesTheOneBelowItAmongOurOwn)
{
    HWND bottom = m_recorder.Create(u"Bottom", WS_VISIBLE);
    HWND middle = m_recorder.Create(u"Middle", WS_VISIBLE);
    HWND top = m_recorder.Create(u"Top", WS_VISIBLE);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == top; }));
    SetWindowPos(bottom, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(top, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), middle);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == middle; }));
}

TEST_F(Activation, LosingTheForegroundToAnotherProgramAndGettingItBackIsTold)
{
    HWND main = CreateMain();
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == main; }));
    m_recorder.Clear();

    // Another program starts and comes to the front.
    PeerProcess other("Quilmet", "Quilmet", { "--rect", "100,100,400,200" });
    ASSERT_TRUE(other.hwnd());
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other.hwnd() && !GetActiveWindow(); }));
    EXPECT_EQ(GetFocus(), nullptr);

    // It goes away again, handing activation on to the window below it.
    ShowWindow(other.hwnd(), SW_HIDE);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == main && GetActiveWindow() == main; }));
    EXPECT_EQ(GetFocus(), main);

    std::vector<FocusEvent> expected {
        { WM_ACTIVATE, WA_INACTIVE },
        { WM_KILLFOCUS, 0 },
        { WM_ACTIVATE, WA_ACTIVE },
        { WM_SETFOCUS, 0 },
    };
    EXPECT_EQ(FocusEvents(m_recorder, main), expected);
    auto lost = m_recorder.Log();
    auto deactivate
        = std::find_if(lost.begin(), lost.end(), [](const Seen& seen) { return seen.message == WM_ACTIVATE; });
    ASSERT_NE(deactivate, lost.end());
    EXPECT_EQ(reinterpret_cast<HWND>(deactivate->lParam), other.hwnd()) << "the window that took the foreground";
}

}

/*
 * Pins down what SetWindowPos, MoveWindow and ShowWindow do to a window and what they tell it.
 * Tables of cases cover the messages, in order, and the stacking that follows from each
 * insert-after value; single tests cover handlers that change the request, repainting, bad handles
 * and activation. Placement tests settle the window and clear the log before the call under test,
 * so creation messages do not count. The stacking tests read the order from the WindowManager
 * under its lock, or through FindWindowW, which returns the topmost match.
 */
#include "MessageRecorder.h"

#include "platform/window/WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using testing_support::Describe;
using testing_support::MessageRecorder;
using testing_support::Seen;

// Messages outside this list, such as WM_PAINT, are dropped before a case is compared.
const std::vector<UINT> kPlacementMessages { WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE,
    WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS };

// The recorder's windows are made at 0,0 and 100x60.
struct PlacementCase {
    const char* name;
    // Zero makes the window hidden at the start, WS_VISIBLE shown and active.
    DWORD style;
    std::function<void(HWND)> run;
    std::vector<UINT> expected;
};

class PlacementMessages : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementMessages, AreThoseWin32Sends)
{
    MessageRecorder recorder;
    HWND hwnd = recorder.Create(u"Placed", GetParam().style);
    // Whatever creation left in the queue has to be handled before the log is cleared, or it would
    // count as part of the case.
    MessageRecorder::Pump();
    recorder.Clear();
    GetParam().run(hwnd);
    // Brings in anything the call posted and did not send.
    MessageRecorder::Pump();
    auto seen = recorder.Messages(kPlacementMessages);
    EXPECT_EQ(seen, GetParam().expected) << "seen " << Describe(seen) << ", expected " << Describe(GetParam().expected);
}

// WM_WINDOWPOSCHANGING asks, and WM_WINDOWPOSCHANGED follows only if something changed. WM_MOVE
// and WM_SIZE come after it because the default handling of WM_WINDOWPOSCHANGED produces them,
// each only for its own kind of change. MoveWindow to 5,5 at 100x60 keeps the size the window had,
// so there is WM_MOVE and no WM_SIZE.
const PlacementCase kPlacementCases[] = {
    { "MovedAndSized", WS_VISIBLE,
        [](HWND hwnd) { SetWindowPos(hwnd, HWND_TOP, 10, 20, 30, 40, SWP_NOZORDER | SWP_NOACTIVATE); },
        { WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE } },
    { "MovedOnly", WS_VISIBLE,
        [](HWND hwnd) { SetWindowPos(hwnd, HWND_TOP, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); },
        { WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE } },
    { "SizedOnly", WS_VISIBLE,
        [](HWND hwnd) { SetWindowPos(hwnd, HWND_TOP, 0, 0, 30, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); },
        { WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE } },
    { "NothingChangesAndOnlyTheQuestionIsAsked", WS_VISIBLE,
        [](HWND hwnd) { SetWindowPos(hwnd, HWND_TOP, 0, 0, 100, 60, SWP_NOZORDER | SWP_NOACTIVATE); },
        { WM_WINDOWPOSCHANGING } },
    { "NotAskedFirst", WS_VISIBLE,
        [](HWND hwnd) {
            // SWP_NOSENDCHANGING leaves out only the question; the outcome is still told.
            SetWindowPos(hwnd, HWND_TOP, 10, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
        },
        { WM_WINDOWPOSCHANGED, WM_MOVE } },
    { "FrameChangedIsToldThoughNothingMoved", WS_VISIBLE,
        [](HWND hwnd) {
            // The zeros are ignored under SWP_NOMOVE and SWP_NOSIZE. SWP_FRAMECHANGED alone is
            // enough to make the call count as a change.
            SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        },
        { WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED } },
    { "ShownAndActivatedWithoutShowWindowMessage", 0,
        [](HWND hwnd) { SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW); },
        { WM_WINDOWPOSCHANGING, WM_ACTIVATE, WM_SETFOCUS, WM_WINDOWPOSCHANGED } },
    { "ShownWithoutActivation", 0,
        [](HWND hwnd) {
            // SWP_NOACTIVATE is the only difference from the case above, and it takes away exactly
            // WM_ACTIVATE and WM_SETFOCUS.
            SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        },
        { WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED } },
    { "HiddenThenActivationHandedOn", WS_VISIBLE,
        [](HWND hwnd) { SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW); },
        { WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_ACTIVATE, WM_KILLFOCUS } },
    { "AlreadyShownIsNotShownAgain", WS_VISIBLE,
        [](HWND hwnd) {
            // The window is visible already, so SWP_SHOWWINDOW changes nothing and only the
            // question is sent.
            SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        },
        { WM_WINDOWPOSCHANGING } },
    { "MoveWindowTellsTheSame", WS_VISIBLE, [](HWND hwnd) { MoveWindow(hwnd, 5, 5, 100, 60, TRUE); },
        { WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE } },
    { "ShowWindowSaysShowWindowFirst", 0, [](HWND hwnd) { ShowWindow(hwnd, SW_SHOW); },
        { WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATE, WM_SETFOCUS, WM_WINDOWPOSCHANGED } },
    { "ShowWindowHideHandsActivationOnLast", WS_VISIBLE, [](HWND hwnd) { ShowWindow(hwnd, SW_HIDE); },
        { WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_ACTIVATE, WM_KILLFOCUS } },
};

INSTANTIATE_TEST_SUITE_P(Cases, PlacementMessages, ::testing::ValuesIn(kPlacementCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetWindowPos, TheChangingHandlerDecidesWhatHappensAndChangedTellsTheOutcome)
{
    MessageRecorder recorder;
    HWND hwnd = recorder.Create(u"Placed", WS_VISIBLE);
    // Edits the caller's request in place: x is replaced, and SWP_NOSIZE makes the width and
    // height asked for count for nothing.
    recorder.On(WM_WINDOWPOSCHANGING, [](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
        auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
        position->x = 234;
        position->flags |= SWP_NOSIZE;
        return 0;
    });
    WINDOWPOS changed {};
    recorder.On(WM_WINDOWPOSCHANGED, [&changed](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        changed = *reinterpret_cast<const WINDOWPOS*>(lParam);
        // The default handling is what sends WM_MOVE, which the end of this test looks for;
        // returning 0 here would suppress it.
        return DefWindowProcW(hwnd, message, wParam, lParam);
    });
    recorder.Clear();
    // Asks for 10,420 at 312x50. After the handler's edits the window lands at 234,420 and keeps
    // its 100x60.
    EXPECT_TRUE(SetWindowPos(hwnd, HWND_TOP, 10, 420, 312, 50, SWP_NOZORDER | SWP_NOACTIVATE));

    RECT rect {};
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.left, 234);
    EXPECT_EQ(rect.top, 420);
    EXPECT_EQ(rect.right - rect.left, 100) << "the size stays";
    EXPECT_EQ(changed.x, 234);
    // The structure reports the height the window really has, 60, and not the 50 that was asked
    // for.
    EXPECT_EQ(changed.cy, 60);
    // SWP_NOMOVE is absent because the window did move, SWP_NOSIZE is the handler's, and
    // SWP_NOZORDER comes from the call.
    EXPECT_EQ(changed.flags & (SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER), SWP_NOSIZE | SWP_NOZORDER);
    auto log = recorder.Log();
    auto move = std::find_if(log.begin(), log.end(), [](const Seen& seen) { return seen.message == WM_MOVE; });
    ASSERT_NE(move, log.end());
    EXPECT_EQ(move->lParam, MAKELPARAM(234, 420));
}

TEST(SetWindowPos, ANewSizeGivesANewClientAreaAndAskedForRepaints)
{
    MessageRecorder recorder;
    HWND hwnd = recorder.Create(u"Placed", WS_VISIBLE);
    MessageRecorder::Pump();
    recorder.Clear();
    EXPECT_TRUE(SetWindowPos(hwnd, HWND_TOP, 0, 0, 312, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW));
    RECT client {};
    GetClientRect(hwnd, &client);
    // The client area is as large as the window itself, since this window has no frame to take
    // from it.
    EXPECT_EQ(client.right, 312);
    EXPECT_EQ(client.bottom, 50);
    MessageRecorder::Pump();
    EXPECT_TRUE(recorder.Messages({ WM_PAINT }).empty()) << "SWP_NOREDRAW";
    // Moves and sizes nothing, but without SWP_NOREDRAW the changed frame asks for a repaint, so
    // one WM_PAINT follows.
    EXPECT_TRUE(SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED));
    MessageRecorder::Pump();
    EXPECT_EQ(recorder.Messages({ WM_PAINT }), std::vector<UINT> { WM_PAINT });
}

TEST(SetWindowPos, RefusesWhatIsNoWindowOfItsOwn)
{
    // A made-up value that belongs to no window.
    HWND nothing = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7654320));
    EXPECT_FALSE(SetWindowPos(nothing, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    MessageRecorder recorder;
    HWND hwnd = recorder.Create(u"Placed");
    // The window to move is valid here; a bad insert-after handle is enough to fail the whole
    // call.
    EXPECT_FALSE(SetWindowPos(hwnd, nothing, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE)) << "below no window";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// The stacking order of three windows made A, B, C (C on top), after one
// call; top first.
struct OrderCase {
    const char* name;
    char moved;
    char insert_after; // a window's letter, or one of the HWND_ places below
    std::string order;
    // The letters of the windows that carry WS_EX_TOPMOST afterwards, also top first.
    std::string topmost;
};

// These share one char field with the window letters, so they must differ from 'A', 'B' and 'C'.
constexpr char kTop = 't';
constexpr char kBottom = 'b';
constexpr char kTopMost = 'T';
constexpr char kNoTopMost = 'N';

class StackingOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(StackingOrder, FollowsTheInsertAfterWindow)
{
    MessageRecorder recorder;
    std::map<char, HWND> windows;
    // A new window goes on top of the earlier ones, so the order after this loop is C, B, A.
    for (char name : std::string("ABC"))
        windows[name] = recorder.Create(std::u16string(1, static_cast<char16_t>(name)).c_str(), WS_VISIBLE);
    // B starts in the top-most band.
    SetWindowPos(windows['B'], HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // With B lifted into its band, each case starts from B, C, A, with B the only topmost window.
    auto place = [&](char letter) -> HWND {
        switch (letter) {
        case kTop:
            return HWND_TOP;
        case kBottom:
            return HWND_BOTTOM;
        case kTopMost:
            return HWND_TOPMOST;
        case kNoTopMost:
            return HWND_NOTOPMOST;
        default:
            // Throws on a letter that names no window, so a mistyped case fails instead of passing
            // a null handle.
            return windows.at(letter);
        }
    };
    EXPECT_TRUE(SetWindowPos(windows.at(GetParam().moved), place(GetParam().insert_after), 0, 0, 0, 0,
        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));

    std::string order;
    std::string topmost;
    {
        ce::WindowManager& manager = ce::WindowManager::Instance();
        // TopLevel takes the lock as its argument, and the block lets it go before the results are
        // compared.
        auto lock = manager.Lock();
        for (const auto& window : manager.TopLevel(lock)) {
            for (const auto& [name, hwnd] : windows) {
                // Windows that are not among the three match no entry and leave no letter.
                if (hwnd != window->hwnd)
                    continue;
                order += name;
                if (window->ex_style & WS_EX_TOPMOST)
                    topmost += name;
            }
        }
    }
    EXPECT_EQ(order, GetParam().order);
    EXPECT_EQ(topmost, GetParam().topmost);
}

// All start from B, C, A. Raising A to the top gives "BAC", not "ABC", because an ordinary window
// stops below the topmost band. Placing A below B, which is topmost, brings A into the band, while
// sending B to the bottom takes it out. HWND_NOTOPMOST on A, which is not topmost, does not even
// lift it over C.
const OrderCase kOrderCases[] = {
    { "TopRaisesWithinTheBand", 'A', kTop, "BAC", "B" },
    { "BottomLowersBelowAll", 'C', kBottom, "BAC", "B" },
    { "BottomTakesATopMostWindowOutOfItsBand", 'B', kBottom, "CAB", "" },
    { "TopMostJoinsTheBandAtItsTop", 'A', kTopMost, "ABC", "AB" },
    { "NoTopMostLeavesTheBandForTheTopOfTheOthers", 'B', kNoTopMost, "BCA", "" },
    { "NoTopMostOfAnOrdinaryWindowDoesNothing", 'A', kNoTopMost, "BCA", "B" },
    { "BelowAnotherWindow", 'C', 'A', "BAC", "B" },
    { "BelowATopMostWindowJoinsItsBand", 'A', 'B', "BAC", "BA" },
    { "BelowItselfDoesNothing", 'A', 'A', "BCA", "B" },
};

INSTANTIATE_TEST_SUITE_P(Cases, StackingOrder, ::testing::ValuesIn(kOrderCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetWindowPos, ATopMostWindowStaysAboveWindowsRaisedLater)
{
    MessageRecorder recorder;
    // Made first, so main starts out above it and active.
    HWND popup = recorder.Create(u"VOLUMEBAR", WS_VISIBLE);
    HWND main = recorder.Create(u"Main", WS_VISIBLE);
    EXPECT_TRUE(SetWindowPos(popup, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    EXPECT_EQ(GetActiveWindow(), main) << "SWP_NOACTIVATE";
    EXPECT_TRUE(GetWindowLongW(popup, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetForegroundWindow(main);
    EXPECT_EQ(FindWindowW(MessageRecorder::kClass, nullptr), popup) << "still first in the order";
    EXPECT_TRUE(SetWindowPos(popup, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    // Leaving the band puts popup at the top of the ordinary windows, still above main, so main
    // has to be raised again although it is already active.
    SetForegroundWindow(main);
    EXPECT_EQ(FindWindowW(MessageRecorder::kClass, nullptr), main);
}

TEST(SetWindowPos, WithoutNoActivateItActivatesAndRaises)
{
    MessageRecorder recorder;
    HWND first = recorder.Create(u"First", WS_VISIBLE);
    HWND second = recorder.Create(u"Second", WS_VISIBLE);
    ASSERT_EQ(GetActiveWindow(), second);
    // SWP_NOZORDER keeps the call itself from restacking; the window comes to the top because it
    // is activated.
    EXPECT_TRUE(SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetFocus(), first);
    EXPECT_EQ(FindWindowW(MessageRecorder::kClass, nullptr), first);
}

TEST(SystemColours, AClassBackgroundOfASystemColourIndexPlusOnePaintsInThatColour)
{
    WNDCLASSW description {};
    description.lpfnWndProc = &MessageRecorder::Procedure;
    description.lpszClassName = u"ButtonFaced";
    // A class may give a colour index in place of a brush; the one added keeps index 0 apart from
    // a null brush.
    description.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1));
    RegisterClassW(&description);
    MessageRecorder recorder;
    HWND hwnd = recorder.Create(u"Faced", WS_VISIBLE, 0, u"ButtonFaced");
    // The background is painted while messages are handled, so this has to run before the pixel is
    // read.
    MessageRecorder::Pump();
    HDC hdc = GetDC(hwnd);
    // The middle of the 100x60 window.
    EXPECT_EQ(GetPixel(hdc, 50, 30), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(hwnd, hdc);
}

}

/*
 * Runs windows through short scenarios and checks which messages reach their procedure and in what
 * order. The table cases share one test body: each gets a fresh recorder, runs its steps, and has
 * its filtered log compared with an exact list. The standalone tests drive the message loop,
 * painting or timers by hand, where the retrieved MSG, the update region or the time matters as
 * well. Cases that start with CreateAndClear drop the creation traffic, so their lists hold only
 * what the later steps caused. Timer tests switch the shared device clock to manual time first and
 * then advance it in exact steps.
 */
#include "MessageRecorder.h"

#include "../threads/ManualClock.h"

#include "platform/threads/ThreadApi.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using testing_support::Describe;
using testing_support::ManualClock;
using testing_support::MessageRecorder;

// Numbers above WM_USER are private to the application, so one of these in a log comes from a
// test's own send or post. The window filter test also relies on kFirst being exactly WM_USER + 1.
constexpr UINT kFirst = WM_USER + 1;
constexpr UINT kSecond = WM_USER + 2;
constexpr UINT kThird = WM_USER + 3;
constexpr UINT kInner = WM_USER + 9;

// The messages these sequences are about; the rest (text queries and the
// like) would only make the tables longer.
const std::vector<UINT> kSequenceMessages { WM_CREATE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_PAINT,
    WM_ERASEBKGND, WM_TIMER, WM_DESTROY, WM_NCDESTROY, kFirst, kSecond, kThird, kInner };

struct SequenceCase {
    // Becomes the suffix of the GoogleTest name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    std::function<void(MessageRecorder&)> run;
    // Compared for exact order and count. A message missing from kSequenceMessages is filtered out
    // of the log, so listing it here would make the case fail.
    std::vector<UINT> expected;
};

class MessageOrder : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(MessageOrder, FollowsWin32Order)
{
    MessageRecorder recorder;
    GetParam().run(recorder);
    // Taken while the recorder still lives, so nothing its teardown causes can enter the
    // comparison.
    auto seen = recorder.Messages(kSequenceMessages);
    EXPECT_EQ(seen, GetParam().expected) << "seen " << Describe(seen) << ", expected " << Describe(GetParam().expected);
}

HWND CreateAndClear(MessageRecorder& recorder, DWORD style = 0)
{
    // A handler that must see the first paint of a WS_VISIBLE window has to be installed before
    // this call, because the pump below already delivers that paint.
    HWND hwnd = recorder.Create(u"Sequence", style);
    MessageRecorder::Pump();
    recorder.Clear();
    return hwnd;
}

// Paints by the book: BeginPaint (which may erase), EndPaint.
void PaintNormally(MessageRecorder& recorder)
{
    recorder.On(WM_PAINT, [](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        PAINTSTRUCT paint;
        // BeginPaint empties the update region. A handler that skipped it would leave the window
        // due for painting, and WM_PAINT would come again on every pump.
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    });
}

// A message is logged on entry to the procedure, so one sent from inside a handler follows the one
// being handled: WM_ERASEBKGND stands after WM_PAINT because BeginPaint sends it.
const SequenceCase kSequences[] = {
    { "CreateHidden", [](MessageRecorder& r) { r.Create(u"Hidden"); }, { WM_CREATE } },
    { "CreateVisibleActivatesAndFocuses",
        [](MessageRecorder& r) {
            PaintNormally(r);
            r.Create(u"Visible", WS_VISIBLE);
            MessageRecorder::Pump();
        },
        { WM_CREATE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_PAINT, WM_ERASEBKGND } },
    { "ShowThenUpdatePaintsInsideUpdateWindow",
        [](MessageRecorder& r) {
            PaintNormally(r);
            HWND hwnd = CreateAndClear(r);
            ShowWindow(hwnd, SW_SHOW);
            // UpdateWindow sends WM_PAINT straight to the procedure and leaves the region valid,
            // so the pump after it must not add a second one.
            UpdateWindow(hwnd);
            MessageRecorder::Pump();
        },
        { WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_PAINT, WM_ERASEBKGND } },
    { "ShowWithoutActivationLeavesFocus",
        [](MessageRecorder& r) {
            HWND hwnd = CreateAndClear(r);
            // Without a pump, the log holds only what ShowWindow sends before it returns; the
            // paint now due stays out of the list.
            ShowWindow(hwnd, SW_SHOWNA);
        },
        { WM_SHOWWINDOW } },
    { "HidingAHiddenWindowDoesNothing",
        [](MessageRecorder& r) {
            HWND hwnd = CreateAndClear(r);
            ShowWindow(hwnd, SW_HIDE);
        },
        {} },
    { "SendToSelfInsideAHandlerRunsAtOnce",
        [](MessageRecorder& r) {
            HWND hwnd = CreateAndClear(r);
            r.On(kFirst, [](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
                SendMessageW(hwnd, kInner, 0, 0);
                // A post waits for the pump while a send runs nested at once, so kSecond, sent
                // after this line, is still logged before kThird.
                PostMessageW(hwnd, kThird, 0, 0);
                SendMessageW(hwnd, kSecond, 0, 0);
                return 0;
            });
            SendMessageW(hwnd, kFirst, 0, 0);
            MessageRecorder::Pump();
        },
        { kFirst, kInner, kSecond, kThird } },
    { "SentFromAnotherThreadComesBeforePosted",
        [](MessageRecorder& r) {
            HWND hwnd = CreateAndClear(r);
            PostMessageW(hwnd, kFirst, 0, 0);
            PostMessageW(hwnd, kSecond, 0, 0);
            // SendNotifyMessageW does not wait for a receiver in another thread. SendMessageW
            // would block until this thread handled the message, and the join would never return.
            std::thread([hwnd] { SendNotifyMessageW(hwnd, kThird, 0, 0); }).join();
            MessageRecorder::Pump();
        },
        { kThird, kFirst, kSecond } },
    { "PostsFromASecondThreadKeepTheirOrder",
        [](MessageRecorder& r) {
            HWND hwnd = CreateAndClear(r);
            PostMessageW(hwnd, kFirst, 0, 0);
            // Joining before the pump ensures that both posts are queued behind kFirst when
            // dispatching starts.
            std::thread([hwnd] {
                PostMessageW(hwnd, kSecond, 0, 0);
                PostMessageW(hwnd, kThird, 0, 0);
            }).join();
            MessageRecorder::Pump();
        },
        { kFirst, kSecond, kThird } },
    { "PaintWithoutEraseSkipsTheBackground",
        [](MessageRecorder& r) {
            PaintNormally(r);
            HWND hwnd = CreateAndClear(r, WS_VISIBLE);
            RECT area { 1, 1, 5, 5 };
            InvalidateRect(hwnd, &area, FALSE);
            MessageRecorder::Pump();
        },
        { WM_PAINT } },
    { "PaintWithEraseSendsEraseInsideBeginPaint",
        [](MessageRecorder& r) {
            PaintNormally(r);
            HWND hwnd = CreateAndClear(r, WS_VISIBLE);
            RECT area { 1, 1, 5, 5 };
            InvalidateRect(hwnd, &area, FALSE);
            // Invalidations merge: the erase request of this call covers the pending region too,
            // and both calls give a single WM_PAINT.
            InvalidateRect(hwnd, nullptr, TRUE);
            MessageRecorder::Pump();
        },
        { WM_PAINT, WM_ERASEBKGND } },
    { "PostedMessagesComeBeforePaint",
        [](MessageRecorder& r) {
            PaintNormally(r);
            HWND hwnd = CreateAndClear(r, WS_VISIBLE);
            // WM_PAINT is produced only once no posted message is left, so kFirst overtakes it
            // although the window was invalidated first.
            InvalidateRect(hwnd, nullptr, FALSE);
            PostMessageW(hwnd, kFirst, 0, 0);
            MessageRecorder::Pump();
        },
        { kFirst, WM_PAINT } },
    { "DestroySendsDestroyThenNcDestroy",
        [](MessageRecorder& r) {
            HWND hwnd = CreateAndClear(r);
            DestroyWindow(hwnd);
        },
        { WM_DESTROY, WM_NCDESTROY } },
    { "CloseByDefaultDestroys",
        [](MessageRecorder& r) {
            HWND hwnd = CreateAndClear(r);
            // WM_CLOSE is not in kSequenceMessages, so only the destruction it leads to shows up.
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
        },
        { WM_DESTROY, WM_NCDESTROY } },
    { "PostedDestroyOnlyRunsTheHandler",
        [](MessageRecorder& r) {
            HWND hwnd = CreateAndClear(r);
            PostMessageW(hwnd, WM_DESTROY, 0, 0);
            MessageRecorder::Pump();
            // Posting the number destroys nothing: the window lives on and no WM_NCDESTROY
            // follows.
            EXPECT_TRUE(IsWindow(hwnd));
        },
        { WM_DESTROY } },
};

INSTANTIATE_TEST_SUITE_P(Sequences, MessageOrder, ::testing::ValuesIn(kSequences),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageLoop, QuitWhileMessagesWaitEndsAfterThemWithItsCode)
{
    MessageRecorder recorder;
    HWND hwnd = CreateAndClear(recorder);
    PostMessageW(hwnd, kFirst, 0, 0);
    // The quit request is held back until the posted messages are gone, so kSecond is retrieved
    // even though it is posted afterwards.
    PostQuitMessage(18);
    PostMessageW(hwnd, kSecond, 0, 0);
    MSG msg;
    std::vector<UINT> retrieved;
    BOOL result;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error. Both end the loop, so the check after
    // it tells them apart.
    while ((result = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
        retrieved.push_back(msg.message);
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 18u);
    EXPECT_EQ(retrieved, (std::vector<UINT> { kFirst, kSecond }));
}

TEST(MessageLoop, AWindowFilterTakesItsChildrensMessagesToo)
{
    MessageRecorder recorder;
    HWND parent = recorder.Create(u"Parent");
    HWND child = recorder.Create(u"Child", WS_CHILD, 0, MessageRecorder::kClass, parent);
    HWND other = recorder.Create(u"Other");
    MessageRecorder::Pump();
    // Posted first, so an unfiltered peek would return this one; the filtered peek has to step
    // over it and leave it queued.
    PostMessageW(other, kFirst, 0, 0);
    PostMessageW(child, kSecond, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, parent, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, child);
    EXPECT_FALSE(PeekMessageW(&msg, parent, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, other);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER, WM_USER + 1, PM_NOREMOVE)) << "both were taken";
}

TEST(MessageLoop, PaintRecursUntilTheWindowIsValidated)
{
    MessageRecorder recorder;
    HWND hwnd = CreateAndClear(recorder, WS_VISIBLE);
    recorder.On(WM_PAINT, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    InvalidateRect(hwnd, nullptr, FALSE);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT { WM_PAINT });
    // The handler validates nothing, and PM_REMOVE does not take a WM_PAINT away while an update
    // region remains.
    DispatchMessageW(&msg);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT { WM_PAINT }) << "an unvalidated window is painted again";
    ValidateRect(hwnd, nullptr);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageLoop, BeginPaintClipsToTheUpdateRegionAndReportsIt)
{
    MessageRecorder recorder;
    HWND hwnd = CreateAndClear(recorder, WS_VISIBLE);
    ValidateRect(hwnd, nullptr);
    RECT first { 10, 10, 20, 20 };
    RECT second { 30, 5, 40, 15 };
    InvalidateRect(hwnd, &first, FALSE);
    InvalidateRect(hwnd, &second, FALSE);
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    ASSERT_NE(hdc, nullptr);
    EXPECT_FALSE(paint.fErase);
    // rcPaint is the box around both rectangles: left min(10, 30) = 10, top min(10, 5) = 5, right
    // max(20, 40) = 40, bottom max(20, 15) = 20.
    EXPECT_EQ(paint.rcPaint.left, 10);
    EXPECT_EQ(paint.rcPaint.top, 5);
    EXPECT_EQ(paint.rcPaint.right, 40);
    EXPECT_EQ(paint.rcPaint.bottom, 20);
    RECT everything { 0, 0, 100, 60 };
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(hdc, &everything, red);
    EXPECT_EQ(GetPixel(hdc, 15, 15), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(hdc, 35, 10), RGB(255, 0, 0));
    // (25, 15) lies inside that box but in neither rectangle, which shows that clipping follows
    // the region and not its bounds.
    EXPECT_EQ(GetPixel(hdc, 25, 15), CLR_INVALID) << "outside the update region";
    EndPaint(hwnd, &paint);
    DeleteObject(red);
    RECT left {};
    EXPECT_FALSE(GetUpdateRect(hwnd, &left, FALSE));
}

TEST(MessageLoop, EraseByDefaultFillsWithTheClassBrush)
{
    MessageRecorder recorder;
    HWND hwnd = CreateAndClear(recorder, WS_VISIBLE);
    ValidateRect(hwnd, nullptr);
    InvalidateRect(hwnd, nullptr, TRUE);
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    EXPECT_FALSE(paint.fErase) << "the default handling erased";
    // White is expected because it is the brush of the recorder's window class; changing that
    // brush changes this value.
    EXPECT_EQ(GetPixel(hdc, 50, 30), RGB(255, 255, 255));
    EndPaint(hwnd, &paint);
}

TEST(Timers, SettingAnExistingIdRestartsItsPeriod)
{
    ManualClock clock;
    MessageRecorder recorder;
    HWND hwnd = CreateAndClear(recorder);
    SetTimer(hwnd, 8, 2000, nullptr);
    clock.Advance(1500);
    MessageRecorder::Pump();
    SetTimer(hwnd, 8, 2000, nullptr);
    // Now at 3000 ms: the first setting would have fired at 2000, while the restarted one is due
    // at 1500 + 2000 = 3500.
    clock.Advance(1500);
    MessageRecorder::Pump();
    EXPECT_TRUE(recorder.Messages({ WM_TIMER }).empty()) << "restarted 1.5 s ago";
    clock.Advance(500);
    MessageRecorder::Pump();
    auto log = recorder.Log();
    ASSERT_EQ(recorder.Messages({ WM_TIMER }).size(), 1u);
    EXPECT_EQ(log.back().wParam, 8u);
}

TEST(Timers, MissedTicksCoalesceIntoOneMessage)
{
    ManualClock clock;
    MessageRecorder recorder;
    HWND hwnd = CreateAndClear(recorder);
    SetTimer(hwnd, 2, 100, nullptr);
    // Ten periods have passed, yet one message is expected. The next tick stays on the 100 ms grid
    // at 1100, not 1050 + 100 = 1150.
    clock.Advance(1050);
    MessageRecorder::Pump();
    EXPECT_EQ(recorder.Messages({ WM_TIMER }).size(), 1u);
    clock.Advance(49);
    MessageRecorder::Pump();
    EXPECT_EQ(recorder.Messages({ WM_TIMER }).size(), 1u) << "the next tick is at 1100, on the period";
    clock.Advance(1);
    MessageRecorder::Pump();
    EXPECT_EQ(recorder.Messages({ WM_TIMER }).size(), 2u);
}

TEST(Timers, KilledTimerNeverFiresAndTimersComeAfterPaint)
{
    ManualClock clock;
    MessageRecorder recorder;
    PaintNormally(recorder);
    HWND hwnd = CreateAndClear(recorder, WS_VISIBLE);
    SetTimer(hwnd, 3, 100, nullptr);
    SetTimer(hwnd, 9, 100, nullptr);
    EXPECT_TRUE(KillTimer(hwnd, 3));
    EXPECT_FALSE(KillTimer(hwnd, 3));
    clock.Advance(100);
    // The timer is already due when the window is invalidated, and the paint must still come
    // first.
    InvalidateRect(hwnd, nullptr, FALSE);
    MessageRecorder::Pump();
    EXPECT_EQ(recorder.Messages({ WM_PAINT, WM_TIMER }), (std::vector<UINT> { WM_PAINT, WM_TIMER }));
    EXPECT_EQ(recorder.Log().back().wParam, 9u);
}

TEST(Timers, GetMessageSleepsUntilTheTimerIsDue)
{
    ManualClock clock;
    MessageRecorder recorder;
    HWND hwnd = CreateAndClear(recorder);
    SetTimer(hwnd, 1, 3000, nullptr);
    std::thread advancer([&] {
        // Gives the main thread time to fall asleep in GetMessageW. If the clock moves earlier,
        // the timer is simply due already and the checks still hold.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        clock.Advance(3000);
    });
    MSG msg;
    ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
    advancer.join();
    EXPECT_EQ(msg.message, UINT { WM_TIMER });
    EXPECT_EQ(msg.wParam, 1u);
}

// Leaves its mark in the window's log.
void MarkingTimerProc(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    // Goes through the window procedure, so the number of kFirst entries in the log is the number
    // of times this procedure ran.
    SendMessageW(hwnd, kFirst, 0, 0);
}

TEST(Timers, DispatchCallsOnlyTimerProceduresOfThisThread)
{
    ManualClock clock;
    MessageRecorder recorder;
    HWND hwnd = CreateAndClear(recorder);
    SetTimer(hwnd, 5, 100, &MarkingTimerProc);
    clock.Advance(100);
    MessageRecorder::Pump();
    EXPECT_EQ(recorder.Messages({ kFirst }).size(), 1u);
    // A posted WM_TIMER naming a procedure that no timer registered must
    // not be called.
    PostMessageW(hwnd, WM_TIMER, 6, reinterpret_cast<LPARAM>(&MarkingTimerProc));
    // The clock has not moved since the last pump, so timer 5 adds no tick and a second kFirst
    // could only come from the posted message.
    MessageRecorder::Pump();
    EXPECT_EQ(recorder.Messages({ kFirst }).size(), 1u);
    KillTimer(hwnd, 5);
}

}

/*
 * Exercises the window calls a program makes around its message loop: finding windows,
 * broadcasting, registering messages and classes, handing activation on, and translating
 * accelerator keys. Most tests create windows through a MessageRecorder, clear its log once the
 * setup messages are in, make one call and then read which window got what. Sent messages are in
 * the log when the call returns, while posted ones appear only after the queue is pumped. Stacking
 * order is observed through FindWindowW, which returns the first match from the top.
 */
#include "MessageRecorder.h"

#include "platform/core/WideString.h"
#include "platform/window/Accelerators.h"
#include "platform/window/ForeignMessages.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

namespace {

using testing_support::MessageRecorder;

constexpr UINT kHello = WM_USER + 300;

// A null class_name or title leaves that part out of the search.
struct FindCase {
    const char* name;
    const WCHAR* class_name;
    const WCHAR* title;
    bool found;
};

class FindWindowRules : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindWindowRules, ComparesClassAndTitleWithoutCase)
{
    MessageRecorder recorder;
    WNDCLASSW description {};
    description.lpfnWndProc = &MessageRecorder::Procedure;
    description.lpszClassName = u"SDL_ipc";
    // The result is left unchecked because an earlier case in the same process may have registered
    // the class already, and a second registration fails.
    RegisterClassW(&description);
    HWND hwnd = recorder.Create(u"VXRoad", 0, 0, u"SDL_ipc");
    ASSERT_NE(hwnd, nullptr);
    HWND found = FindWindowW(GetParam().class_name, GetParam().title);
    EXPECT_EQ(found, GetParam().found ? hwnd : nullptr);
}

// Only one window is there to be found, so a search with neither part given has to return it. A
// given title must match in full: "VXRoa" does not find "VXRoad".
const FindCase kFindCases[] = {
    { "ClassAndTitle", u"SDL_ipc", u"VXRoad", true },
    { "TitleInOtherCase", nullptr, u"VxRoad", true },
    { "ClassInOtherCase", u"sdl_IPC", nullptr, true },
    { "BothInOtherCase", u"SDL_IPC", u"vxroad", true },
    { "WrongTitle", u"SDL_ipc", u"DMBPlayer", false },
    { "WrongClass", u"LAUNCHER", u"VXRoad", false },
    { "TitleIsNotAPrefix", nullptr, u"VXRoa", false },
    { "NeitherGivenFindsAny", nullptr, nullptr, true },
};

INSTANTIATE_TEST_SUITE_P(Cases, FindWindowRules, ::testing::ValuesIn(kFindCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindWindow, FindsHiddenWindowsButNotChildren)
{
    MessageRecorder recorder;
    HWND parent = recorder.Create(u"Parent", WS_VISIBLE);
    // Without WS_VISIBLE the window stays hidden, yet it is still a top-level window and can be
    // found.
    HWND hidden = recorder.Create(u"HiddenOne");
    HWND child = recorder.Create(u"ChildOne", WS_CHILD, 0, MessageRecorder::kClass, parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(FindWindowW(nullptr, u"hiddenone"), hidden);
    // The title matches exactly, so only being a child keeps this window out.
    EXPECT_EQ(FindWindowW(nullptr, u"ChildOne"), nullptr);
    DestroyWindow(hidden);
    EXPECT_EQ(FindWindowW(nullptr, u"HiddenOne"), nullptr);
}

TEST(Broadcast, ReachesEveryTopLevelWindowButNoChild)
{
    MessageRecorder recorder;
    HWND visible = recorder.Create(u"One", WS_VISIBLE);
    HWND hidden = recorder.Create(u"Two");
    HWND child = recorder.Create(u"Three", WS_CHILD, 0, MessageRecorder::kClass, visible);
    std::promise<HWND> created;
    std::promise<void> done;
    std::vector<testing_support::Seen> other_log;
    // The window has to be created on this thread, because a window's messages are handled by the
    // thread that made it.
    std::thread other([&] {
        MessageRecorder other_recorder;
        created.set_value(other_recorder.Create(u"OtherThread"));
        MSG msg;
        // GetMessageW also runs the sends that come from other threads, so this loop is what lets
        // the broadcast return. WM_QUIT makes it yield 0 and ends it.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        // Copied out before other_recorder is destroyed; the main thread reads it only after the
        // join.
        other_log = other_recorder.Log();
    });
    // Waits until the other thread's window exists, as the broadcast could otherwise miss it.
    HWND far = created.get_future().get();
    recorder.Clear();
    EXPECT_TRUE(SendMessageW(HWND_BROADCAST, kHello, 106, 0));
    std::set<HWND> reached;
    for (const auto& seen : recorder.Log()) {
        if (seen.message == kHello)
            reached.insert(seen.hwnd);
    }
    EXPECT_TRUE(reached.count(visible));
    EXPECT_TRUE(reached.count(hidden));
    EXPECT_FALSE(reached.count(child));
    // Has to come before the join, since the other thread sits in GetMessageW until it gets
    // WM_QUIT.
    PostThreadMessageW(GetWindowThreadProcessId(far, nullptr), WM_QUIT, 0, 0);
    other.join();
    bool far_reached = false;
    // Checking wParam too shows that the parameters cross to the other thread with the message.
    for (const auto& seen : other_log)
        far_reached = far_reached || (seen.message == kHello && seen.wParam == 106);
    EXPECT_TRUE(far_reached) << "a window of another thread gets it too";
}

TEST(Broadcast, PostedBroadcastArrivesThroughEachQueue)
{
    MessageRecorder recorder;
    HWND first = recorder.Create(u"First");
    HWND second = recorder.Create(u"Second");
    MessageRecorder::Pump();
    recorder.Clear();
    EXPECT_TRUE(PostMessageW(HWND_BROADCAST, kHello, 1, 2));
    // Still empty, because a posted broadcast only queues the message; the pump below delivers it.
    EXPECT_TRUE(recorder.Messages({ kHello }).empty());
    MessageRecorder::Pump();
    std::set<HWND> reached;
    for (const auto& seen : recorder.Log())
        reached.insert(seen.hwnd);
    EXPECT_TRUE(reached.count(first) && reached.count(second));
}

TEST(RegisteredMessages, SameNameGivesTheSameNumberInTheRegisteredRange)
{
    UINT power = RegisterWindowMessageW(u"WM_POWER_MODE_CHANGE");
    EXPECT_GE(power, 0xC000u);
    EXPECT_LE(power, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageW(u"wm_power_mode_change"), power);
    EXPECT_NE(RegisterWindowMessageW(u"WM_POWER_OFF"), power);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
    WCHAR name[64];
    // The name comes back as first spelled, not in the lower case of the second call.
    ASSERT_TRUE(ce::RegisteredMessageName(power, name, 64));
    EXPECT_EQ(ce::WString(name), u"WM_POWER_MODE_CHANGE");
}

TEST(Classes, RegisteringAClassTwiceFails)
{
    WNDCLASSW description {};
    description.lpfnWndProc = &DefWindowProcW;
    description.lpszClassName = u"TwiceRegistered";
    EXPECT_NE(RegisterClassW(&description), 0);
    // Differs from the first name only in case, so the failure shows that class names are compared
    // without it.
    description.lpszClassName = u"twiceregistered";
    EXPECT_EQ(RegisterClassW(&description), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    // Takes the class away again, under a third spelling, so that it does not outlive the test.
    EXPECT_TRUE(UnregisterClassW(u"TWICEREGISTERED", nullptr));
}

TEST(Activation, HidingTheActiveWindowActivatesTheNextOne)
{
    MessageRecorder recorder;
    HWND main = recorder.Create(u"Main", WS_VISIBLE);
    HWND popup = recorder.Create(u"Popup", WS_VISIBLE, WS_EX_TOPMOST);
    EXPECT_EQ(GetForegroundWindow(), popup);
    EXPECT_EQ(GetFocus(), popup);
    recorder.Clear();
    ShowWindow(popup, SW_HIDE);
    EXPECT_EQ(GetForegroundWindow(), main);
    // One log holds the messages of both windows, so this is the order across popup and main: the
    // popup is told it is being hidden before activation moves, and focus moves last.
    std::vector<UINT> expected { WM_SHOWWINDOW, WM_ACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS };
    EXPECT_EQ(recorder.Messages({ WM_SHOWWINDOW, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS }), expected);
    auto log = recorder.Log();
    EXPECT_EQ(log.back().hwnd, main);
    EXPECT_FALSE(IsWindowVisible(popup));
}

// As on Windows, activation goes to the window below the one that goes,
// not to the one on top.
TEST(Activation, HidingTheActiveWindowActivatesTheOneBelowIt)
{
    MessageRecorder recorder;
    HWND bottom = recorder.Create(u"Bottom", WS_VISIBLE);
    HWND middle = recorder.Create(u"Middle", WS_VISIBLE);
    HWND top = recorder.Create(u"Top", WS_VISIBLE);
    ASSERT_EQ(GetActiveWindow(), top);
    // The bottom window raised without taking activation: the active
    // window is in the middle now.
    SetWindowPos(bottom, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(top, SW_HIDE);
    // From the top the order was Bottom, Top, Middle. Picking the topmost window left would give
    // Bottom; the one below Top is Middle.
    EXPECT_EQ(GetActiveWindow(), middle);
}

TEST(Activation, TopmostWindowsStayAboveInFindOrder)
{
    MessageRecorder recorder;
    HWND topmost = recorder.Create(u"Same", WS_VISIBLE, WS_EX_TOPMOST);
    HWND plain = recorder.Create(u"Same", WS_VISIBLE);
    // Raises plain only as far as the top of the ordinary windows, below the topmost one. Both
    // share a title, so the search shows which is higher.
    SetForegroundWindow(plain);
    EXPECT_EQ(FindWindowW(nullptr, u"Same"), topmost) << "the first window in stacking order is found";
}

TEST(Accelerators, ControlKeyBecomesACommandAndSkipsDispatch)
{
    MessageRecorder recorder;
    HWND hwnd = recorder.Create(u"Keys");
    // Both entries need Control held: Ctrl+A gives command 40002 and Ctrl+Q command 1.
    ce::Accelerators::RegisterResource(2, { { FVIRTKEY | FCONTROL, 'A', 40002 }, { FVIRTKEY | FCONTROL, 'Q', 1 } });
    HACCEL table = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(2));
    ASSERT_NE(table, nullptr);
    // The key state follows the messages as they are taken off the queue: Control is down when 'A'
    // is read and up again before 'Q', so 'Q' stays an ordinary key.
    PostMessageW(hwnd, WM_KEYDOWN, VK_CONTROL, 0);
    PostMessageW(hwnd, WM_KEYDOWN, 'A', 0);
    PostMessageW(hwnd, WM_KEYUP, 'A', 0);
    PostMessageW(hwnd, WM_KEYUP, VK_CONTROL, 0);
    PostMessageW(hwnd, WM_KEYDOWN, 'Q', 0);
    MSG msg;
    std::vector<int> translated;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (TranslateAcceleratorW(msg.hwnd, table, &msg)) {
            translated.push_back(static_cast<int>(msg.wParam));
            // The key has already become a command, so it must not be translated or dispatched as
            // well.
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(translated, std::vector<int> { 'A' });
    auto log = recorder.Log();
    auto command = std::find_if(log.begin(), log.end(), [](const auto& seen) { return seen.message == WM_COMMAND; });
    ASSERT_NE(command, log.end());
    // The low word is the command id; the 1 in the high word marks it as coming from an
    // accelerator and not from a menu.
    EXPECT_EQ(command->wParam, MAKEWPARAM(40002, 1));
    EXPECT_EQ(recorder.Messages({ WM_COMMAND }).size(), 1u) << "plain Q is no accelerator";
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_EQ(LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(77)), nullptr);
}

}

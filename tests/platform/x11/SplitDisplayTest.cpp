// A program beside the terminal: its windows on an X server of their own
// (the desktop), its messages to the terminal's programs on the terminal's
// server.

#include "DesktopHands.h"
#include "MessageRecorder.h"
#include "PeerProcess.h"
#include "XvfbServer.h"

#include "platform/window/NullDisplay.h"
#include "platform/window/WindowApi.h"
#include "platform/x11/X11Display.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using testing_support::DesktopHands;
using testing_support::MessageRecorder;
using testing_support::PeerLine;
using testing_support::PeerProcess;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::Seen;
using testing_support::XvfbServer;

// As a COLORREF this has red in the low byte (0x408020), while the screen's pixels are compared as
// 0x208040.
constexpr COLORREF kPainted = RGB(0x20, 0x80, 0x40);
constexpr RECT kPlace { 100, 60, 420, 260 };

// The terminal's server is DISPLAY, as for every program of the terminal;
// the desktop is a second, larger one.
class SplitServers : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The sizes differ so that a picture's width tells the servers apart: 1280 for the
        // desktop, 800 for the terminal's default. Both must run before the display is installed
        // on them.
        m_desktop = std::make_unique<XvfbServer>("1280x800");
        m_terminal = std::make_unique<XvfbServer>();
        ASSERT_TRUE(ce::X11Display::InstallBeside(m_terminal->display(), m_desktop->display()));
    }
    void TearDown() override
    {
        // The installed display works on both servers, so it is replaced before either of them
        // ends.
        ce::Display::Install(std::make_unique<ce::NullDisplay>());
        m_terminal.reset();
        m_desktop.reset();
    }

    std::unique_ptr<XvfbServer> m_desktop;
    std::unique_ptr<XvfbServer> m_terminal;
};

SplitServers* g_servers = nullptr;

// Gives each test a freshly made window, painted in one colour, with the messages of its creation
// already dropped from the log. A constructor cannot use ASSERT, so a window that never showed
// leaves m_place empty and the tests check that first.
class SplitDisplay : public ::testing::Test {
protected:
    SplitDisplay()
        : m_desktop(g_servers->m_desktop->display())
        , m_terminal(g_servers->m_terminal->display())
    {
        // Set before the window exists, so that its very first paint already uses the colour
        // waited for below.
        m_recorder.On(WM_PAINT, [](HWND hwnd, UINT, WPARAM, LPARAM) {
            PAINTSTRUCT paint;
            HDC hdc = BeginPaint(hwnd, &paint);
            HBRUSH brush = CreateSolidBrush(kPainted);
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(hdc, &client, brush);
            DeleteObject(brush);
            EndPaint(hwnd, &paint);
            return LRESULT { 0 };
        });
        m_window = m_recorder.Create(u"Panel beside", WS_CAPTION);
        MoveWindow(m_window, kPlace.left, kPlace.top, kPlace.right - kPlace.left, kPlace.bottom - kPlace.top, TRUE);
        ShowWindow(m_window, SW_SHOW);
        UpdateWindow(m_window);
        m_place = m_desktop.WaitFor("Panel beside");
        // A window can be found before it is painted, so this waits for a pixel just inside its
        // corner. Pumping lets a pending WM_PAINT be handled meanwhile.
        PumpUntil([&] { return m_place && m_desktop.Pixel(m_place->x + 5, m_place->y + 5) == 0x208040; });
        m_recorder.Clear();
    }

    // The input messages the window got, handling this thread's messages
    // as a program's loop does (TranslateMessage included) for a while.
    std::vector<Seen> InputFor(std::chrono::milliseconds time)
    {
        PumpFor(time);
        std::vector<Seen> input;
        for (const Seen& seen : m_recorder.Log()) {
            // The key range takes in WM_CHAR as well as the key messages. Paint, focus and other
            // messages are left out, so they cannot upset the exact counts the tests expect.
            if ((seen.message >= WM_KEYFIRST && seen.message <= WM_KEYLAST)
                || (seen.message >= WM_MOUSEFIRST && seen.message <= WM_MOUSELAST))
                input.push_back(seen);
        }
        // Each call thus reports only what came since the last one; a call whose result is ignored
        // serves to discard leftovers.
        m_recorder.Clear();
        return input;
    }

    // Members are built in this order and destroyed in reverse, so the device is there before the
    // recorder and outlasts it.
    testing_support::TempDevice m_device;
    DesktopHands m_desktop;
    DesktopHands m_terminal;
    MessageRecorder m_recorder;
    HWND m_window { nullptr };
    std::optional<DesktopHands::Place> m_place;
};

TEST_F(SplitDisplay, ItsWindowsShowOnTheirOwnServerWhileItsMessagesReachTheTerminal)
{
    ASSERT_TRUE(m_place);
    EXPECT_EQ(m_desktop.Pixel(m_place->x + m_place->width / 2, m_place->y + m_place->height / 2), 0x208040u);
    EXPECT_FALSE(m_terminal.Find("Panel beside")) << "nothing of it on the terminal's screen";
    // X resource ids have their top three bits clear, so 0x1FFFFFFF is the highest one; a handle
    // above it cannot be mistaken for a window id.
    EXPECT_GT(reinterpret_cast<std::uintptr_t>(m_window), 0x1FFFFFFFu) << "its handle is no X id of the terminal";

    PeerProcess peer("PeerWindow", "Peer", { "--result", "7" });
    EXPECT_EQ(FindWindowW(u"PeerWindow", nullptr), peer.hwnd());
    EXPECT_TRUE(PostMessageW(peer.hwnd(), WM_USER + 5, 1, 2));
    // Starts at 0, so the 7 can only have come from the peer's answer.
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(peer.hwnd(), WM_USER + 6, 3, 4, SMTO_NORMAL, 5000, &result));
    EXPECT_EQ(result, 7u);
    // A post brings no answer back, so the peer's log is the proof that it arrived.
    EXPECT_TRUE(peer.WaitForMessage(WM_USER + 5));

    auto screen = ce::X11Display::Capture(nullptr);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->width(), 800) << "the tools look at the terminal's screen";
}

TEST_F(SplitDisplay, HandsOnItsOwnServerComeBackAsMessages)
{
    ASSERT_TRUE(m_place);
    int x = m_place->x;
    int y = m_place->y;
    struct Expected {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // The characters that TranslateMessage makes of the keys come apart
    // from them: they are posted once the key is taken from the queue.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<Expected> expected;
        std::u16string typed;
    };
    // Marks an lParam that is not compared, used for keys because theirs carries details such as
    // the scan code. No mouse position in the table equals it: MAKELPARAM(40, 50) is 50 * 65536 +
    // 40 = 3276840.
    const LPARAM any = -1;
    const Case cases[] = {
        { "a press, a move while held and a release",
            [&] {
                // The hands work in desktop coordinates and the messages in client ones, so x +
                // 20, y + 30 must arrive as (20, 30). On release the button is already up, hence a
                // wParam of 0.
                m_desktop.Press(x + 20, y + 30);
                m_desktop.MoveTo(x + 40, y + 50);
                m_desktop.Release(x + 40, y + 50);
            },
            { { WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 30) }, { WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 50) },
                { WM_LBUTTONUP, 0, MAKELPARAM(40, 50) } },
            u"" },
        { "a move without a button is none of its business",
            [&] {
                m_desktop.MoveTo(x + 60, y + 60);
                m_desktop.MoveTo(x + 70, y + 70);
            },
            {}, u"" },
        { "a key as its virtual key",
            [&] {
                m_desktop.KeyDown("Home");
                m_desktop.KeyUp("Home");
            },
            { { WM_KEYDOWN, VK_HOME, any }, { WM_KEYUP, VK_HOME, any } }, u"" },
        { "a shifted key types its character",
            [&] {
                // Shift goes down first and up last, so the character is made while it is held;
                // the key's own code stays VK_OEM_PLUS either way.
                m_desktop.KeyDown("Shift_L");
                m_desktop.KeyDown("equal");
                m_desktop.KeyUp("equal");
                m_desktop.KeyUp("Shift_L");
            },
            { { WM_KEYDOWN, VK_SHIFT, any }, { WM_KEYDOWN, VK_OEM_PLUS, any }, { WM_KEYUP, VK_OEM_PLUS, any },
                { WM_KEYUP, VK_SHIFT, any } },
            u"+" },
        { "a key held when another window takes the keyboard is let go",
            [&] {
                m_desktop.KeyDown("minus");
                // The key is still down when the focus goes, so its WM_KEYUP has to come from the
                // loss of focus. The real release afterwards must not add a second one.
                m_desktop.FocusNowhere();
                m_desktop.KeyUp("minus");
            },
            { { WM_KEYDOWN, VK_OEM_MINUS, any }, { WM_KEYUP, VK_OEM_MINUS, any } }, u"-" },
    };
    for (const Case& c : cases) {
        // The keyboard goes to the window under the pointer.
        m_desktop.FocusUnderPointer();
        // Moving inside the window gives it the keyboard again, which the previous case may have
        // taken away. The messages this causes are then discarded before the case acts.
        m_desktop.MoveTo(x + 10, y + 10);
        InputFor(std::chrono::milliseconds(100));
        c.act();
        std::vector<Seen> input;
        std::u16string typed;
        for (const Seen& seen : InputFor(std::chrono::milliseconds(300))) {
            // Characters are collected apart, so the table need not fix where they fall among the
            // key messages.
            if (seen.message == WM_CHAR)
                typed.push_back(static_cast<char16_t>(seen.wParam));
            else
                input.push_back(seen);
        }
        std::string names;
        for (const Seen& seen : input)
            names += testing_support::MessageName(seen.message) + "(" + std::to_string(seen.wParam) + ") ";
        // Stops the test on a mismatch, because the loop below uses one index for both lists. The
        // names show in the failure what really came.
        ASSERT_EQ(input.size(), c.expected.size()) << c.what << ": " << names;
        for (std::size_t i = 0; i < input.size(); ++i) {
            EXPECT_EQ(input[i].message, c.expected[i].message) << c.what << ": " << names;
            EXPECT_EQ(input[i].wParam, c.expected[i].wParam) << c.what << ": " << names;
            if (c.expected[i].lParam != any) {
                EXPECT_EQ(input[i].lParam, c.expected[i].lParam) << c.what << ": " << names;
            }
        }
        EXPECT_EQ(typed, c.typed) << c.what;
    }
    // The last case leaves the keyboard with no window, and the servers are shared with the tests
    // that follow.
    m_desktop.FocusUnderPointer();
}

TEST_F(SplitDisplay, AKeyHeldDownIsOnePressThatRepeatsUntilItsRelease)
{
    ASSERT_TRUE(m_place);
    m_desktop.FocusUnderPointer();
    m_desktop.MoveTo(m_place->x + 10, m_place->y + 10);
    InputFor(std::chrono::milliseconds(100));
    m_desktop.KeyDown("a");
    // Longer than the server waits before it repeats a key.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // This thread handles nothing during the sleep; the press, the repeats and the release are
    // taken together by the InputFor below.
    m_desktop.KeyUp("a");
    int first_downs = 0;
    int repeats = 0;
    int ups = 0;
    for (const Seen& seen : InputFor(std::chrono::milliseconds(300))) {
        // Bit 30 of a key message's lParam tells whether the key was down before: 0 for the first
        // press, 1 for each repeat.
        bool repeat = (static_cast<DWORD>(seen.lParam) & (1u << 30)) != 0;
        // A letter's virtual key is its capital's code, so the unshifted "a" arrives as 'A'.
        if (seen.message == WM_KEYDOWN && seen.wParam == 'A')
            (repeat ? repeats : first_downs) += 1;
        if (seen.message == WM_KEYUP && seen.wParam == 'A')
            ups += 1;
    }
    EXPECT_EQ(first_downs, 1);
    // Only more than none is asked for, since the number depends on the server's repeat delay and
    // rate.
    EXPECT_GT(repeats, 0) << "the server repeats a held key";
    EXPECT_EQ(ups, 1) << "and lets it go once";
}

}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Set before RUN_ALL_TESTS because the fixture's constructor reads it. GoogleTest takes
    // ownership of the environment, so it must not be deleted here.
    g_servers = new SplitServers;
    ::testing::AddGlobalTestEnvironment(g_servers);
    return RUN_ALL_TESTS();
}

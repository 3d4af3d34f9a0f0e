// Two programs of the terminal on one X server: this test program, on the
// host layer, and `termctl peer` playing another program.

#include "MessageRecorder.h"
#include "PeerProcess.h"

#include "platform/core/Clock.h"
#include "platform/core/WideString.h"
#include "platform/window/WindowApi.h"
#include "platform/x11/X11Display.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using testing_support::HwndArgument;
using testing_support::MessageRecorder;
using testing_support::PeerLine;
using testing_support::PeerProcess;
using testing_support::PumpUntil;
using testing_support::RunTermctlPumping;

// Every test here gets a device directory of its own. It is made before the test body runs and
// goes after it, so it outlives the peers and recorders that the body declares.
class CrossProcess : public ::testing::Test {
protected:
    testing_support::TempDevice m_device;
};

TEST_F(CrossProcess, APeerReceivesPostsSendsNotificationsCopyDataAndRegisteredMessages)
{
    PeerProcess peer("SDL_ipc", "VXRoad", { "--result", "42" });
    // Without a window there is nothing to send to, so the test ends here instead of failing at
    // each line below.
    ASSERT_TRUE(peer.hwnd());
    UINT power = RegisterWindowMessageW(u"WM_POWER_MODE_CHANGE");

    EXPECT_TRUE(PostMessageW(peer.hwnd(), WM_USER + 301, 803, 7));
    EXPECT_EQ(SendMessageW(peer.hwnd(), WM_USER + 300, 106, -1), 42) << "the result comes back";
    EXPECT_TRUE(SendNotifyMessageW(peer.hwnd(), WM_USER + 300, 107, 0));
    // The two floats arrive as their raw little-endian bytes: -80.5f is 0xC2A10000, seen as
    // 0000a1c2, and -6.0f is 0xC0C00000, seen as 0000c0c0.
    float status[2] = { -80.5f, -6.0f };
    COPYDATASTRUCT record { 9991, sizeof status, status };
    EXPECT_EQ(SendMessageW(peer.hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)), 42);
    EXPECT_TRUE(PostMessageW(peer.hwnd(), power, 0, 1000));
    // The registered message goes out last and is the only one here expected to carry a name, so
    // its line tells that the earlier ones are in as well.
    ASSERT_TRUE(peer.WaitFor([](const PeerLine& line) { return line.count("name"); }));

    struct Expected {
        std::string msg;
        std::string wparam;
        std::string lparam;
        std::string sent;
        std::string notify;
        std::string bytes;
    };
    // Numbers as the peer prints them: WM_USER is 1024, which gives 1325 and 1324, and WM_COPYDATA
    // is 74. An empty lparam or bytes field is not compared; the lParam of WM_COPYDATA is an
    // address, which has no meaning in another process.
    const Expected expected[] = {
        { "1325", "803", "7", "false", "false", "" },
        { "1324", "106", "-1", "true", "false", "" },
        { "1324", "107", "0", "true", "true", "" },
        { "74", "0", "", "true", "false", "0000a1c20000c0c0" },
        { std::to_string(power), "0", "1000", "false", "false", "" },
    };
    // Sent messages overtake posted ones that still wait in the queue, as
    // on the device: the lines are matched by message and wParam.
    std::vector<PeerLine> outside;
    // The peer also prints messages that did not come from another program; they would upset the
    // count below.
    for (const PeerLine& line : peer.Lines()) {
        if (line.at("outside") == "true")
            outside.push_back(line);
    }
    // The search below would miss an extra or doubled message; the count catches it.
    EXPECT_EQ(outside.size(), std::size(expected));
    for (const Expected& want : expected) {
        SCOPED_TRACE("message " + want.msg + " " + want.wparam);
        // The message number alone is not enough: 1324 is expected twice, once sent with wParam
        // 106 and once as a notification with 107.
        auto line = std::find_if(outside.begin(), outside.end(),
            [&](const PeerLine& seen) { return seen.at("msg") == want.msg && seen.at("wparam") == want.wparam; });
        ASSERT_NE(line, outside.end());
        if (!want.lparam.empty()) {
            EXPECT_EQ(line->at("lparam"), want.lparam);
        }
        EXPECT_EQ(line->at("sent"), want.sent);
        EXPECT_EQ(line->at("notify"), want.notify);
        // Only the WM_COPYDATA row has bytes. Its kind is the dwData of the record, 9991, which
        // has to travel along with the data.
        if (!want.bytes.empty()) {
            EXPECT_EQ(line->at("kind"), "9991");
            EXPECT_EQ(line->at("bytes"), want.bytes);
        }
        if (want.msg == std::to_string(power)) {
            EXPECT_EQ(line->at("name"), "WM_POWER_MODE_CHANGE") << "a registered message travels by its name";
        }
    }
}

// Every name that arrives from outside is registered where it arrives; a
// plain number of the terminal's programs in the registered range (49162,
// the SD-card error) must still arrive as itself, and a name must have one
// number in every program.
TEST_F(CrossProcess, RegisteredNumbersAgreeBetweenProgramsAndLeaveThePlainNumbersAlone)
{
    PeerProcess peer("SDL_ipc", "VXRoad", { "--hidden" });
    ASSERT_TRUE(peer.hwnd());
    // Thirty is enough to matter: numbers handed out one by one from 49152, the start of the
    // registered range, would reach 49181 and so run over 49162.
    constexpr int kNames = 30;
    auto name = [](int i) { return "WM_OUTSIDE_NAME_" + std::to_string(i); };
    for (int i = 0; i < kNames; ++i) {
        // The index goes along as lParam, so that each line can later be tied to the name it was
        // posted with.
        auto posted
            = RunTermctlPumping({ "post", "--hwnd", HwndArgument(peer.hwnd()), name(i), "0", std::to_string(i) });
        ASSERT_EQ(posted.exit_code, 0) << posted.output;
    }
    auto plain = RunTermctlPumping({ "post", "--hwnd", HwndArgument(peer.hwnd()), "49162", "1", "1" });
    ASSERT_EQ(plain.exit_code, 0) << plain.output;
    auto sd_card_error = peer.WaitForMessage(49162);
    ASSERT_TRUE(sd_card_error);
    EXPECT_EQ(sd_card_error->count("name"), 0u) << "it is no registered message";
    EXPECT_EQ(sd_card_error->at("wparam"), "1");

    // Backwards on purpose: name 29 was the last one used outside and is the first one registered
    // here. Numbers that depended on the order of registration would differ between the programs.
    for (int i = kNames - 1; i >= 0; --i) {
        SCOPED_TRACE(name(i));
        // Registered here in another order than outside.
        UINT number = RegisterWindowMessageW(ce::WideFromUtf8(name(i)).c_str());
        EXPECT_NE(number, 49162u);
        auto line
            = peer.WaitFor([&](const PeerLine& seen) { return seen.count("name") && seen.at("name") == name(i); });
        ASSERT_TRUE(line);
        EXPECT_EQ(line->at("msg"), std::to_string(number)) << "one number in every program";
        EXPECT_EQ(line->at("lparam"), std::to_string(i));
    }
}

TEST_F(CrossProcess, ABroadcastReachesEveryTopLevelWindowOfEveryProgramHiddenOnesToo)
{
    PeerProcess shown("DMBPLAYER", "DMBPLAYER");
    PeerProcess hidden("SETUP", "SETUP", { "--hidden" });
    ASSERT_TRUE(shown.hwnd() && hidden.hwnd());
    MessageRecorder recorder;
    recorder.Create(u"Launcher");

    // A broadcast has no single window to answer for it, so the peers' own lines are what shows
    // that it arrived.
    EXPECT_TRUE(SendMessageW(HWND_BROADCAST, WM_USER + 300, 106, 0));
    for (const PeerProcess* peer : { &shown, &hidden }) {
        auto line = peer->WaitForMessage(WM_USER + 300);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->at("sent"), "true");
    }
    // Exactly one: the broadcast must neither leave out the sender's own window nor reach it
    // twice.
    EXPECT_EQ(recorder.Messages({ WM_USER + 300 }).size(), 1u) << "this program's own window too";
}

TEST_F(CrossProcess, OtherProgramsReachThisProgramsWindowsAndGetTheirResults)
{
    MessageRecorder recorder;
    HWND hwnd = recorder.Create(u"Launcher", 0, 0);
    recorder.On(WM_USER + 5, [](HWND, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT { return wParam + lParam; });
    std::string bytes;
    // The bytes are copied inside the handler, because the record and its data may be used only
    // while WM_COPYDATA is being handled.
    recorder.On(WM_COPYDATA, [&bytes](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
        const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        bytes.assign(static_cast<const char*>(record->lpData), record->cbData);
        return static_cast<LRESULT>(record->dwData);
    });
    UINT power = RegisterWindowMessageW(u"WM_POWER_MODE_CHANGE");

    // The handler runs only while this thread looks for messages, which is why termctl is run with
    // pumping. The answer, 40 + 2, comes back as its output. The title is given in another case
    // than the window has.
    auto sent = RunTermctlPumping({ "send", "--title", "LAUNCHER", "WM_USER+5", "40", "2" });
    EXPECT_EQ(sent.exit_code, 0) << sent.output;
    EXPECT_EQ(sent.output, "42\n");
    auto copied = RunTermctlPumping(
        { "copydata", "--hwnd", HwndArgument(hwnd), "9006", "--text", "\r\nSD카드를 인식할 수 없습니다." });
    EXPECT_EQ(copied.exit_code, 0) << copied.output;
    EXPECT_EQ(copied.output, "9006\n");
    // Eleven Korean syllables of two bytes each make 22; CR, LF, S, D, three spaces and the full
    // stop make the other 8.
    EXPECT_EQ(bytes.size(), 30u) << "the text in the Korean code page, without a terminator";
    auto posted = RunTermctlPumping({ "post", "--class", "recorderwindow", "wm_power_mode_change", "0", "1000" });
    EXPECT_EQ(posted.exit_code, 0) << posted.output;
    // A post returns before the message is handled, so termctl may have ended before the handler
    // has run.
    ASSERT_TRUE(PumpUntil([&] { return !recorder.Messages({ power }).empty(); }));

    for (const auto& seen : recorder.Log()) {
        if (seen.message == WM_USER + 5 || seen.message == WM_COPYDATA || seen.message == power) {
            EXPECT_TRUE(seen.outside) << "message " << seen.message << " is marked as coming from outside";
        }
    }
}

TEST_F(CrossProcess, ASendToAProgramThatNeverAnswersGivesUpAfterTheTimeOut)
{
    PeerProcess peer("HealthWatch", "HealthWatch");
    ASSERT_TRUE(peer.hwnd());
    // A stopped program keeps its connection, so its window still exists on the server; only the
    // answer never comes.
    peer.process().Stop();
    // Program time runs twenty times as fast: the 5000 ms time-out takes about 250 ms of real
    // time. Up to the line that sets the scale back there are only EXPECTs, so a failure cannot
    // carry the fast clock into the next test.
    ce::Clock::Instance().SetScale(20);
    DWORD start = GetTickCount();
    // Cleared first, so that the error read afterwards can only come from this send.
    SetLastError(0);
    EXPECT_EQ(SendMessageW(peer.hwnd(), WM_USER + 300, 107, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    // Taken before the scale changes back, so that both ends of the span are measured on the same
    // clock.
    DWORD waited = GetTickCount() - start;
    ce::Clock::Instance().SetScale(1);
    EXPECT_GE(waited, 5000u);
    EXPECT_LT(waited, 60000u) << "it does give up";
}

TEST_F(CrossProcess, ASendToAProgramThatIsKilledReturnsAtOnce)
{
    PeerProcess peer("TariffBox", "TariffBox");
    ASSERT_TRUE(peer.hwnd());
    peer.process().Stop();
    // This thread will be blocked in the send, so another one has to do the killing. The pause
    // lets the send begin its wait first.
    std::thread killer([&peer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        peer.process().Kill();
    });
    auto start = std::chrono::steady_clock::now();
    SetLastError(0);
    EXPECT_EQ(SendMessageW(peer.hwnd(), WM_USER + 300, 107, 0), 0);
    // Taken before the join, so that only the send itself is measured. The clock is not scaled
    // here: the bound of 4 s is real time and lies under the 5 s time-out.
    auto waited = std::chrono::steady_clock::now() - start;
    killer.join();
    EXPECT_NE(GetLastError(), ERROR_TIMEOUT);
    EXPECT_LT(waited, std::chrono::seconds(4)) << "well before the time-out";

    // Nothing of it is left to trip over.
    EXPECT_FALSE(IsWindow(peer.hwnd()));
    EXPECT_EQ(FindWindowW(nullptr, u"TariffBox"), nullptr);
    EXPECT_FALSE(PostMessageW(peer.hwnd(), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(CrossProcess, WhileWaitingForAnAnswerTheSenderHandlesWhatIsSentToIt)
{
    PeerProcess peer("LinkAgent", "LinkAgent");
    ASSERT_TRUE(peer.hwnd());
    // Stopped before anything is sent, so that the send below is sure to have to wait.
    peer.process().Stop();
    MessageRecorder recorder;
    HWND hwnd = recorder.Create(u"Launcher");
    bool handled_while_waiting = false;
    // Handled inside the wait below; it then ends the stopped program, so
    // that the wait ends too.
    recorder.On(WM_USER + 7, [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        handled_while_waiting = true;
        peer.process().Kill();
        return 77;
    });

    std::string output = m_device.Host("send.out").string();
    // Started beside the test and not pumped for: the only place where its message can be handled
    // is the wait inside SendMessageTimeoutW.
    auto termctl
        = testing_support::StartTermctl({ "send", "--hwnd", HwndArgument(hwnd), "WM_USER+7", "0", "0" }, output);
    DWORD_PTR result = 0;
    // FALSE because the peer dies without answering. Were the message from termctl not handled
    // during the wait, nobody would kill the peer and the send would run its full 15 s.
    EXPECT_FALSE(SendMessageTimeoutW(peer.hwnd(), WM_USER + 300, 107, 0, SMTO_NORMAL, 15000, &result));
    EXPECT_TRUE(handled_while_waiting);
    // The output is read only after termctl has ended, when all of it has been written.
    EXPECT_EQ(termctl->Wait(10000), 0);
    EXPECT_EQ(testing_support::ReadHostFile(output), "77\n");
}

TEST_F(CrossProcess, FindWindowFindsOtherProgramsWindowsWithoutRegardToCaseHiddenOnesToo)
{
    PeerProcess peer("TextInbox", "TextInbox", { "--hidden" });
    ASSERT_TRUE(peer.hwnd());
    EXPECT_EQ(FindWindowW(u"TEXTINBOX", nullptr), peer.hwnd());
    EXPECT_EQ(FindWindowW(nullptr, u"textinbox"), peer.hwnd());
    EXPECT_EQ(FindWindowW(u"textinbox", u"TextInbox"), peer.hwnd());
    // When both are given both must match: the class is right here, but the title is not.
    EXPECT_EQ(FindWindowW(u"TextInbox", u"Other"), nullptr);

    MessageRecorder recorder;
    HWND hidden = recorder.Create(u"VOLUMEBAR");
    auto found = RunTermctlPumping({ "find", "--title", "volumebar" });
    EXPECT_EQ(found.exit_code, 0) << found.output;
    EXPECT_EQ(found.output, HwndArgument(hidden) + "\n") << "a handle is the same number in every process";
}

TEST_F(CrossProcess, ShowWindowAndSetForegroundWindowReachOtherProgramsWindows)
{
    PeerProcess peer("HHTaskBar", "TaskBar", { "--rect", "0,440,800,40" });
    ASSERT_TRUE(peer.hwnd());
    auto visible = [&peer] {
        // The state is asked of the X server, not of the peer. A window the server cannot describe
        // counts as not visible.
        auto info = ce::X11Display::Describe(peer.hwnd());
        return info && info->visible;
    };
    ASSERT_TRUE(PumpUntil(visible));
    // ShowWindow returns whether the window was visible before the call, not whether the call
    // worked. The change itself shows some time later, hence the waits.
    EXPECT_TRUE(ShowWindow(peer.hwnd(), SW_HIDE)) << "it was visible";
    EXPECT_TRUE(PumpUntil([&] { return !visible(); }));
    EXPECT_FALSE(ShowWindow(peer.hwnd(), SW_SHOW)) << "it was hidden";
    EXPECT_TRUE(PumpUntil(visible));

    // This program's window covers the screen; the other comes above it.
    MessageRecorder recorder;
    HWND cover = recorder.Create(u"Cover", WS_VISIBLE);
    MoveWindow(cover, 0, 0, 800, 480, TRUE);
    recorder.On(WM_ERASEBKGND, [](HWND hwnd, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        RECT client;
        GetClientRect(hwnd, &client);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(reinterpret_cast<HDC>(wParam), &client, red);
        DeleteObject(red);
        return 1;
    });
    // The bar takes up rows 440 to 479, so (400, 460) is in the middle of it. Pixels are 0xRRGGBB,
    // which makes the red of the cover 0xFF0000.
    auto pixel_at_bar = [] {
        auto screen = ce::X11Display::Capture(nullptr);
        return screen ? screen->Pixel(400, 460) : 0u;
    };
    // The cover must be seen on top first; otherwise a pixel that is not red would say nothing
    // about SetForegroundWindow.
    ASSERT_TRUE(PumpUntil([&] { return pixel_at_bar() == 0xFF0000u; }));
    EXPECT_TRUE(SetForegroundWindow(peer.hwnd()));
    EXPECT_TRUE(PumpUntil([&] { return pixel_at_bar() != 0xFF0000u; }));
}

}

// A program that stops answering: the first send to it waits the whole
// time-out, the next ones give up at once for as long again, and once it
// answers again sends to it are answered as before.

#include "PeerProcess.h"

#include "platform/core/Clock.h"
#include "platform/window/WindowApi.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_support::PeerProcess;

TEST(HungPeer, SendsAfterOneThatTimedOutGiveUpAtOnceUntilTheProgramAnswersAgain)
{
    testing_support::TempDevice device;
    PeerProcess peer("SETUP", "SETUP", { "--result", "7" });
    ASSERT_TRUE(peer.hwnd());
    ce::Clock& clock = ce::Clock::Instance();
    clock.SetScale(20);
    peer.process().Stop();

    DWORD start = GetTickCount();
    SetLastError(0);
    EXPECT_EQ(SendMessageW(peer.hwnd(), WM_USER + 300, 107, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_GE(GetTickCount() - start, 5000u);

    start = GetTickCount();
    SetLastError(0);
    EXPECT_EQ(SendMessageW(peer.hwnd(), WM_USER + 300, 107, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_LT(GetTickCount() - start, 1000u) << "given up at once";

    // Once it runs again and the time-out has passed, it is waited for.
    peer.process().Continue();
    Sleep(5000);
    clock.SetScale(1);
    EXPECT_EQ(SendMessageW(peer.hwnd(), WM_USER + 300, 107, 2), 7);
}

// Hung as Windows counts it: a window whose thread has not looked for
// messages for five seconds while a message waited for it. One send that
// timed out makes no program hung for a fixed time: a program that starts
// slowly is hung only until it first looks for messages, and one that is
// merely slow to answer a send is waited for again.
struct HungCase {
    const char* what;
    std::vector<std::string> peer_options;
    DWORD timeout;
    // Whether the send right after the one that timed out gives up at once.
    bool second_gives_up_at_once;
    // When (device time from the first send) a send is answered again; 0
    // when not looked at.
    DWORD answered_again_at;
};

void PrintTo(const HungCase& hung, std::ostream* out)
{
    *out << hung.what;
}

class HungRule : public ::testing::TestWithParam<HungCase> {
protected:
    // Both programs on a clock ten times as fast.
    static constexpr int kScale = 10;
    HungRule() { setenv("CE_TIME_SCALE", std::to_string(kScale).c_str(), 1); }
    ~HungRule() override
    {
        unsetenv("CE_TIME_SCALE");
        ce::Clock::Instance().SetScale(1);
    }
    testing_support::TempDevice m_device;
};

TEST_P(HungRule, OneSendThatTimedOutMakesAProgramHungOnlyWhileItDoesNotLookForMessages)
{
    const HungCase& hung = GetParam();
    std::vector<std::string> options { "--result", "7" };
    options.insert(options.end(), hung.peer_options.begin(), hung.peer_options.end());
    PeerProcess peer("SETUP", "SETUP", options);
    ASSERT_TRUE(peer.hwnd());
    ce::Clock& clock = ce::Clock::Instance();
    clock.SetScale(kScale);
    const DWORD start = GetTickCount();

    DWORD_PTR result = 0;
    SetLastError(0);
    EXPECT_FALSE(SendMessageTimeoutW(peer.hwnd(), WM_USER + 300, 1, 0, SMTO_NORMAL, hung.timeout, &result));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_GE(GetTickCount() - start, hung.timeout);

    DWORD second = GetTickCount();
    SendMessageTimeoutW(peer.hwnd(), WM_USER + 300, 2, 0, SMTO_NORMAL, hung.timeout, &result);
    DWORD took = GetTickCount() - second;
    if (hung.second_gives_up_at_once) {
        EXPECT_LT(took, hung.timeout / 5) << "given up at once";
    } else {
        EXPECT_GE(took, hung.timeout / 2) << "waited for";
    }

    if (hung.answered_again_at) {
        DWORD now = GetTickCount() - start;
        if (now < hung.answered_again_at)
            Sleep(hung.answered_again_at - now);
        result = 0;
        EXPECT_TRUE(SendMessageTimeoutW(peer.hwnd(), WM_USER + 300, 3, 0, SMTO_NORMAL, hung.timeout, &result))
            << "error " << GetLastError();
        EXPECT_EQ(result, 7u);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, HungRule,
    ::testing::Values(
        // Its window is there for 6 s before its loop runs.
        HungCase { "starts slowly", { "--start-after", "6000" }, 5000, true, 7000 },
        // Each send takes it 3 s; the sender waits 2 s.
        HungCase { "slow to answer", { "--slow-on", "WM_USER+300", "--slow-for", "3000" }, 2000, false, 0 },
        HungCase { "stuck in its window procedure", { "--hang-on", "WM_USER+300" }, 5000, true, 0 }),
    [](const ::testing::TestParamInfo<HungCase>& info) {
        std::string name = info.param.what;
        for (char& c : name)
            c = c == ' ' ? '_' : c;
        return name;
    });

}

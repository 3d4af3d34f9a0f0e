// A program that stops answering: the first send to it waits the whole
// time-out, the next ones give up at once for as long again, and once it
// answers again sends to it are answered as before.

#include "PeerProcess.h"

#include "platform/core/Clock.h"
#include "platform/window/WindowApi.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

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

}

/*
 * Checks how MessageBoxW gets its result when no user is there: from a fixed answer, from a
 * handler, from the box's default, or from code that runs while the box is open. MessageBoxPolicy
 * is shared static state, so each test sets it up before opening a box and the fixture resets it
 * afterwards. The tests of the open box also check that its modal loop goes on dispatching
 * messages and does not swallow a quit.
 */
#include "MessageRecorder.h"

#include "../threads/ManualClock.h"

#include "platform/window/MessageBoxPolicy.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using ce::MessageBoxPolicy;
using testing_support::ManualClock;
using testing_support::MessageRecorder;

constexpr UINT kLater = WM_USER + 40;

class MessageBox : public ::testing::Test {
protected:
    void TearDown() override { MessageBoxPolicy::Reset(); }
};

TEST_F(MessageBox, ThePolicyAnswersAndTheBoxIsRecorded)
{
    MessageBoxPolicy::SetAnswer(IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, u"Quit?", u"Launcher", MB_YESNO), IDYES);
    auto history = MessageBoxPolicy::History();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].caption, u"Launcher");
    EXPECT_EQ(history[0].text, u"Quit?");
    EXPECT_EQ(history[0].type, MB_YESNO);
    EXPECT_EQ(history[0].answer, IDYES);
}

TEST_F(MessageBox, WithoutAPolicyNobodyAgrees)
{
    EXPECT_EQ(MessageBoxW(nullptr, u"시스템 설정 파일을 찾을 수 없습니다.", u"오류", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxW(nullptr, u"Quit?", u"Launcher", MB_YESNO), IDNO);
}

TEST_F(MessageBox, AnAnswerThatIsNoButtonOfTheBoxGivesItsDefault)
{
    MessageBoxPolicy::SetAnswer(IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, u"Try again", u"Authentication Failed", MB_OK), IDOK);
}

TEST_F(MessageBox, TheModalLoopKeepsHandlingPostsAndTimers)
{
    ManualClock clock;
    MessageRecorder recorder;
    HWND hwnd = recorder.Create(u"Owner");
    // An answer of 0 leaves the box open, so its modal loop really runs until the timer handler
    // answers it.
    MessageBoxPolicy::SetAnswer(0);
    recorder.On(WM_TIMER, [](HWND hwnd, UINT, WPARAM id, LPARAM) -> LRESULT {
        KillTimer(hwnd, id);
        // The caption and text of the box are there for whoever answers.
        auto open = MessageBoxPolicy::OpenBoxes();
        // Answers only when exactly one box with the right caption is open, so a missing or wrong
        // record would leave the box waiting.
        if (open.size() == 1 && open[0].caption == u"Launcher")
            MessageBoxPolicy::AnswerOpenBox(IDYES);
        return 0;
    });
    PostMessageW(hwnd, kLater, 0, 0);
    SetTimer(hwnd, 8, 2000, nullptr);
    // This thread is held inside MessageBoxW, so another one has to move the clock. The 2000 ms
    // step matches the timer's period, and the short sleep gives the box time to open first.
    std::thread advancer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        clock.Advance(2000);
    });
    EXPECT_EQ(MessageBoxW(hwnd, u"Quit?", u"Launcher", MB_YESNO), IDYES);
    advancer.join();
    EXPECT_EQ(recorder.Messages({ kLater, WM_TIMER }), (std::vector<UINT> { kLater, WM_TIMER }));
}

TEST_F(MessageBox, QuitEndsTheBoxAndIsPostedAgain)
{
    MessageBoxPolicy::SetAnswer(0);
    PostQuitMessage(4);
    // The pending quit closes the box with IDNO, the default for MB_YESNO. The quit must then be
    // posted again with its code 4, or the program's outer loop would never learn of it.
    EXPECT_EQ(MessageBoxW(nullptr, u"Quit?", u"Launcher", MB_YESNO), IDNO);
    MSG msg;
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 4u);
}

TEST_F(MessageBox, AHandlerSeesEachBox)
{
    std::vector<ce::WString> texts;
    MessageBoxPolicy::SetHandler([&](const MessageBoxPolicy::Record& record) {
        texts.push_back(record.text);
        // The handler picks a button that the box really has, since an answer that is no button of
        // the box gives way to the default.
        return record.type == MB_YESNO ? IDNO : IDOK;
    });
    MessageBoxW(nullptr, u"first", u"a", MB_OK);
    MessageBoxW(nullptr, u"second", u"b", MB_YESNO);
    EXPECT_EQ(texts, (std::vector<ce::WString> { u"first", u"second" }));
}

}

/*
 * Exercises windows owned by one thread and addressed from another: sent, posted and notify
 * messages, timeouts, early replies and threads that end with windows open. The last tests check
 * how messages from outside the program are told from its own. The cross-thread tests create a
 * window on a second thread and get its handle through a promise or an atomic, since nothing can
 * be sent before it exists. Whether that thread then runs a message loop or just blocks decides
 * the outcome, because a sent message is handled only when its receiver looks for messages.
 */
#include "MessageRecorder.h"

#include "../threads/ManualClock.h"

#include "platform/threads/ThreadApi.h"
#include "platform/window/ForeignMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using testing_support::ManualClock;
using testing_support::MessageRecorder;

constexpr UINT kAsk = WM_USER + 20;
constexpr UINT kAnswerBack = WM_USER + 21;
constexpr UINT kStop = WM_USER + 22;

// A window on a thread of its own, running a message loop until kStop.
class WindowThread {
public:
    // Returns only when the window exists: the constructor blocks on the future until the thread
    // has handed over the handle. setup runs before Create, so its handlers are in place before
    // anyone can send.
    explicit WindowThread(std::function<void(MessageRecorder&)> setup = {})
    {
        std::promise<HWND> created;
        auto future = created.get_future();
        m_thread = std::thread([this, setup, &created] {
            MessageRecorder recorder;
            // PostQuitMessage acts on the calling thread, so the quit has to be asked for by a
            // message that the worker handles itself.
            recorder.On(kStop, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
                PostQuitMessage(0);
                return 0;
            });
            if (setup)
                setup(recorder);
            created.set_value(recorder.Create(u"Worker"));
            MSG msg;
            // Sent messages are handled inside GetMessageW; only posted ones come out of it to be
            // dispatched. The loop ends on 0, for WM_QUIT, and on -1, for an error.
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
            // Copied out because the recorder dies with the thread.
            m_log = recorder.Log();
        });
        m_hwnd = future.get();
    }

    ~WindowThread() { Stop(); }

    // Can be called more than once: after the join the thread is no longer joinable, so the
    // destructor's call does nothing. kStop is posted, not sent, so messages posted earlier are
    // handled first. log() may be read only after this has returned, as the worker writes it just
    // before it ends.
    void Stop()
    {
        if (m_thread.joinable()) {
            PostMessageW(m_hwnd, kStop, 0, 0);
            m_thread.join();
        }
    }

    HWND hwnd() const { return m_hwnd; }
    const std::vector<testing_support::Seen>& log() const { return m_log; }

private:
    std::thread m_thread;
    HWND m_hwnd { nullptr };
    std::vector<testing_support::Seen> m_log;
};

TEST(CrossThread, SendWaitsForTheResultFromTheOtherThread)
{
    WindowThread worker([](MessageRecorder& recorder) {
        recorder.On(
            kAsk, [](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT { return static_cast<LRESULT>(wParam * 2); });
    });
    EXPECT_EQ(SendMessageW(worker.hwnd(), kAsk, 21, 0), 42);
    worker.Stop();
    ASSERT_FALSE(worker.log().empty());
    // The recorded thread shows that the procedure ran on the worker and not on the sender.
    EXPECT_NE(worker.log().back().thread, GetCurrentThreadId());
}

TEST(CrossThread, ASenderHandlesMessagesSentToItWhileItWaits)
{
    MessageRecorder recorder;
    HWND mine = recorder.Create(u"Main");
    recorder.On(kAnswerBack, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 5; });
    WindowThread worker([mine](MessageRecorder& r) {
        r.On(kAsk, [mine](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
            // Sends back to the thread that is waiting for this answer.
            return SendMessageW(mine, kAnswerBack, 0, 0) + 1;
        });
    });
    // This thread waits for kAsk while the worker's handler waits for kAnswerBack from this
    // thread. The answer 5 has to be given from inside this wait, and the worker makes 6 of it;
    // otherwise both would wait for ever.
    EXPECT_EQ(SendMessageW(worker.hwnd(), kAsk, 0, 0), 6);
    EXPECT_EQ(recorder.Messages({ kAnswerBack }).size(), 1u);
}

TEST(CrossThread, SendTimeoutWithdrawsAMessageNobodyPickedUp)
{
    ManualClock clock;
    std::promise<HWND> created;
    std::promise<void> release;
    std::thread silent([&] {
        MessageRecorder recorder;
        created.set_value(recorder.Create(u"Silent"));
        // The thread stays alive but never looks for messages, so a message sent to its window is
        // never picked up.
        release.get_future().wait();
    });
    HWND hwnd = created.get_future().get();
    std::thread advancer([&] {
        // The pause is host time and lets the send begin first, because device time that passes
        // before it does not count towards its 1000 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        clock.Advance(1000);
    });
    // Starts at 99 so that the check for 0 shows that the call itself clears the result.
    DWORD_PTR result = 99;
    EXPECT_EQ(SendMessageTimeoutW(hwnd, kAsk, 0, 0, SMTO_NORMAL, 1000, &result), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(result, 0u);
    advancer.join();
    // Only after the send has timed out; if the thread ended earlier, its end and not the timeout
    // would finish the send.
    release.set_value();
    silent.join();
}

TEST(CrossThread, ASendToAThreadThatEndsReturnsZero)
{
    std::promise<HWND> created;
    std::promise<void> sent;
    std::thread ending([&] {
        MessageRecorder recorder;
        created.set_value(recorder.Create(u"Ending"));
        sent.get_future().wait();
        // The thread ends without ever retrieving its messages.
    });
    HWND hwnd = created.get_future().get();
    // The async policy matters: a deferred call would run only in result.get(), when the thread
    // and its window are already gone.
    auto result = std::async(std::launch::async, [hwnd] { return SendMessageW(hwnd, kAsk, 0, 0); });
    // Gives the send time to reach the queue before the thread is let go.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sent.set_value();
    ending.join();
    EXPECT_EQ(result.get(), 0);
    EXPECT_FALSE(IsWindow(hwnd)) << "the windows of an ended thread go with it";
}

TEST(CrossThread, SendNotifyDoesNotWaitForTheOtherThread)
{
    std::promise<HWND> created;
    std::promise<void> release;
    std::thread busy([&] {
        MessageRecorder recorder;
        created.set_value(recorder.Create(u"Busy"));
        release.get_future().wait();
        // The notification has been waiting in the queue until now, and the pump delivers it once.
        MessageRecorder::Pump();
        EXPECT_EQ(recorder.Messages({ kAsk }).size(), 1u);
    });
    HWND hwnd = created.get_future().get();
    // The receiver is blocked until release is set further down, so this call could not return if
    // it waited for the result.
    EXPECT_TRUE(SendNotifyMessageW(hwnd, kAsk, 0, 0));
    COPYDATASTRUCT data { 1, 0, nullptr };
    // lParam points to the sender's data, which is only sure to last during the call. A send that
    // does not wait is therefore refused for this message.
    EXPECT_FALSE(SendNotifyMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
    release.set_value();
    busy.join();
}

TEST(CrossThread, PostsFromAnyThreadWakeAWaitingLoop)
{
    WindowThread worker;
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i)
        posters.emplace_back([hwnd = worker.hwnd(), i] { PostMessageW(hwnd, kAsk, static_cast<WPARAM>(i), 0); });
    // All posts are in the queue once the posters are joined, so none of them can land behind the
    // kStop that Stop posts.
    for (auto& poster : posters)
        poster.join();
    worker.Stop();
    int asks = 0;
    // The comparison adds 1 for kAsk and 0 for anything else in the log.
    for (const auto& seen : worker.log())
        asks += seen.message == kAsk;
    EXPECT_EQ(asks, 4);
}

TEST(CrossThread, ReplyMessageLetsTheSenderGoOnAtOnce)
{
    std::promise<void> release;
    // The handler is stored in a std::function, which needs captures that can be copied; a
    // shared_future can be, a plain future cannot.
    auto released = release.get_future().share();
    WindowThread worker([released](MessageRecorder& recorder) {
        recorder.On(kAsk, [released](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
            EXPECT_TRUE(InSendMessage());
            EXPECT_TRUE(ReplyMessage(11));
            EXPECT_EQ(InSendMessageEx(nullptr) & ISMEX_REPLIED, ISMEX_REPLIED);
            EXPECT_FALSE(ReplyMessage(12)) << "answered once";
            // The handler stays here until the sender has gone on and set release. If ReplyMessage
            // did not free the sender, neither side would move again. The 13 returned afterwards
            // reaches nobody, since 11 was the answer.
            released.wait();
            return 13;
        });
    });
    EXPECT_EQ(SendMessageW(worker.hwnd(), kAsk, 0, 0), 11) << "the sender did not wait for the procedure to end";
    // Has to happen before worker is destroyed, because its destructor joins a thread that is
    // still inside the handler.
    release.set_value();
}

TEST(CrossThread, AbortIfHungGivesUpOnAThreadThatStoppedLookingForMessages)
{
    ManualClock clock;
    std::promise<HWND> created;
    std::promise<void> release;
    std::thread stuck([&] {
        MessageRecorder recorder;
        created.set_value(recorder.Create(u"Stuck"));
        release.get_future().wait();
    });
    HWND hwnd = created.get_future().get();
    // Windows counts a thread as hung when it has not looked for messages for 5000 ms; this goes 1
    // ms past that in device time.
    clock.Advance(5001);
    DWORD_PTR result = 0;
    // The timeout is INFINITE, so only the hung state of the receiver can end this call.
    EXPECT_EQ(SendMessageTimeoutW(hwnd, kAsk, 0, 0, SMTO_ABORTIFHUNG, INFINITE, &result), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    release.set_value();
    stuck.join();
}

// Written by the window's thread and polled by the test, hence the atomics. hwnd stays null until
// the window exists, which is the sign that the test may go on.
struct LoopState {
    std::atomic<HWND> hwnd { nullptr };
    std::atomic<bool> unwound { false };
};

TEST(CrossThread, TerminatingAThreadInItsMessageLoopUnwindsIt)
{
    LoopState state;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            auto* state = static_cast<LoopState*>(parameter);
            // Declared before the recorder and so destroyed after it: when unwound is set, the
            // recorder is already gone.
            struct Guard {
                LoopState* state;
                ~Guard() { state->unwound = true; }
            } guard { state };
            MessageRecorder recorder;
            state->hwnd = recorder.Create(u"Doomed");
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
            return 0;
        },
        &state, 0, nullptr);
    while (!state.hwnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(TerminateThread(thread, 9));
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    // The signalled handle says that the thread is terminated, not that its stack is unwound, so
    // that is polled for separately and with a limit.
    for (int i = 0; i < 2000 && !state.unwound; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(state.unwound);
    for (int i = 0; i < 2000 && IsWindow(state.hwnd); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(IsWindow(state.hwnd)) << "its window went with it";
    CloseHandle(thread);
}

TEST(CrossThread, AThreadTerminatedByASentMessageItHandlesUnwindsInsteadOfLeavingItsLoop)
{
    struct State : LoopState {
        std::atomic<HANDLE> thread { nullptr };
        std::atomic<bool> left_loop { false };
    } state;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            auto* state = static_cast<State*>(parameter);
            struct Guard {
                State* state;
                ~Guard() { state->unwound = true; }
            } guard { state };
            MessageRecorder recorder;
            recorder.On(kAsk, [state](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
                // The message is sent, so this runs inside the GetMessageW of the very thread it
                // terminates. If that call then returned 0 or -1, the loop would end normally and
                // left_loop would be set.
                TerminateThread(state->thread, 9);
                return 0;
            });
            state->hwnd = recorder.Create(u"Doomed");
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
            state->left_loop = true;
            return 0;
        },
        &state, CREATE_SUSPENDED, nullptr);
    // The thread is created suspended so that the handle it terminates itself with is stored
    // before it can run.
    state.thread = thread;
    ResumeThread(thread);
    while (!state.hwnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SendMessageW(state.hwnd, kAsk, 0, 0);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    for (int i = 0; i < 2000 && !state.unwound; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(state.unwound);
    EXPECT_FALSE(state.left_loop) << "GetMessageW must not hand a terminated thread an error to go on with";
    CloseHandle(thread);
}

TEST(MessageSource, MessagesFromOutsideAreMarkedAndOwnOnesAreNot)
{
    MessageRecorder recorder;
    HWND hwnd = recorder.Create(u"Marked");
    recorder.On(kAsk, [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // Neither answer is 0, the value result starts with, so a handler that never ran would be
        // noticed.
        return ce::MessageSourceOf(hwnd, message, wParam, lParam) == ce::MessageSource::OtherProcess ? 1 : 2;
    });
    EXPECT_EQ(SendMessageW(hwnd, kAsk, 0, 0), 2);
    LRESULT result = 0;
    EXPECT_TRUE(ce::SendFromOutside(hwnd, kAsk, 0, 0, INFINITE, &result));
    EXPECT_EQ(result, 1);
    // Drops the two sent messages, so the log holds just the two posts that follow.
    recorder.Clear();
    PostMessageW(hwnd, kAnswerBack, 0, 0);
    EXPECT_TRUE(ce::PostFromOutside(hwnd, kAnswerBack, 7, 0));
    MessageRecorder::Pump();
    auto log = recorder.Log();
    // Posts are delivered in the order they were made: entry 0 is the program's own, entry 1 the
    // one from outside with wParam 7.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_FALSE(log[0].outside);
    EXPECT_TRUE(log[1].outside);
    EXPECT_EQ(log[1].wParam, 7u);
}

// The command dispatcher calls the screen manager directly with a pointer
// to its own rectangle while it handles a message from another program.
TEST(MessageSource, ADirectCallInsideTheProgramIsNeverTakenForOutsideInput)
{
    constexpr UINT kScreenRequest = WM_USER + 1003;
    constexpr WPARAM kRepaint = 8;
    struct Seen {
        ce::MessageSource outer;
        ce::MessageSource own_pointer;
        ce::MessageSource passed_on;
    } seen {};
    // Guards the way a screen manager would, where the message enters it.
    auto handle = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        return ce::MessageSourceOf(hwnd, message, wParam, lParam);
    };
    MessageRecorder recorder;
    HWND hwnd = recorder.Create(u"Dispatcher");
    recorder.On(kScreenRequest, [&](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        RECT own {};
        seen.outer = handle(window, message, wParam, lParam);
        // Window, message and wParam are those of the outside message; only lParam differs, &own
        // instead of 0x1000. So a delivery from outside being under way is not enough, the values
        // have to match too.
        seen.own_pointer = handle(window, message, kRepaint, reinterpret_cast<LPARAM>(&own));
        // Asked again after the direct call, to show that the answer in between did not end the
        // mark on the outside message.
        seen.passed_on = handle(window, message, wParam, lParam);
        return 0;
    });
    LRESULT result = 0;
    ASSERT_TRUE(ce::SendFromOutside(hwnd, kScreenRequest, kRepaint, 0x1000, INFINITE, &result));
    EXPECT_EQ(seen.outer, ce::MessageSource::OtherProcess);
    EXPECT_EQ(seen.own_pointer, ce::MessageSource::ThisProcess) << "its own pointer";
    EXPECT_EQ(seen.passed_on, ce::MessageSource::OtherProcess) << "the outside values, passed on unchanged";
    // The same values as in the delivery, but that is over, so the values alone do not make a
    // message an outside one.
    EXPECT_EQ(ce::MessageSourceOf(hwnd, kScreenRequest, kRepaint, 0x1000), ce::MessageSource::ThisProcess)
        << "outside any delivery";
}

TEST(MessageSource, PointerMessagesCannotBePosted)
{
    MessageRecorder recorder;
    HWND hwnd = recorder.Create(u"Pointers");
    COPYDATASTRUCT data { 9991, 0, nullptr };
    EXPECT_FALSE(PostMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
    // Refused even though lParam is 0: the message number decides, not the pointer.
    EXPECT_FALSE(ce::PostFromOutside(hwnd, WM_COPYDATA, 0, 0));
    EXPECT_FALSE(ce::PostFromOutside(reinterpret_cast<HWND>(0x12345678), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

}

// A program that posts without end cannot grow another's message queue
// without end: past its quota the queue refuses posts, as Win32's does,
// while the input its user gives still gets through.

#include "MessageRecorder.h"

#include "platform/threads/ThreadApi.h"
#include "platform/window/ForeignMessages.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowSystem.h"

#include <gtest/gtest.h>

namespace {

using testing_support::MessageRecorder;

constexpr UINT kFlood = WM_USER + 40;
constexpr std::size_t kQuota = ce::MessageQueue::kPostLimit;

class QueueQuota : public ::testing::Test {
protected:
    void SetUp() override { m_hwnd = m_recorder.Create(u"Flooded"); }
    void TearDown() override { MessageRecorder::Pump(); }

    // Posts until one is refused; how many went in.
    std::size_t FillQueue(const std::function<bool()>& post)
    {
        std::size_t posted = 0;
        while (posted <= kQuota && post())
            ++posted;
        return posted;
    }

    MessageRecorder m_recorder;
    HWND m_hwnd { nullptr };
};

TEST_F(QueueQuota, PostsPastTheQuotaFailWithNotEnoughQuotaUntilTheQueueIsRead)
{
    EXPECT_EQ(FillQueue([&] { return PostMessageW(m_hwnd, kFlood, 0, 0) != FALSE; }), kQuota);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_FALSE(PostThreadMessageW(GetCurrentThreadId(), kFlood, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);

    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(PostMessageW(m_hwnd, kFlood, 1, 0));
    EXPECT_FALSE(PostMessageW(m_hwnd, kFlood, 2, 0));
    EXPECT_EQ(static_cast<std::size_t>(MessageRecorder::Pump()), kQuota);
    EXPECT_TRUE(PostMessageW(m_hwnd, kFlood, 3, 0));
}

TEST_F(QueueQuota, PostsAndSendsFromOtherProgramsShareTheQuotaAndAreRefusedPastIt)
{
    EXPECT_EQ(FillQueue([&] { return ce::PostFromOutside(m_hwnd, kFlood, 0, 0); }), kQuota);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    // Notifications wait among the sends, under a quota of their own.
    EXPECT_EQ(FillQueue([&] { return ce::NotifyFromOutside(m_hwnd, kFlood, 1, 0); }), kQuota);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_EQ(ce::QueueSendFromOutside(m_hwnd, kFlood, 2, 0, [](LRESULT) {}), nullptr);
    EXPECT_EQ(ce::QueueCopyDataFromOutside(m_hwnd, 0, 1, { 1, 2, 3 }, [](LRESULT) {}), nullptr);

    // The notifications are handled on the way to the posts.
    EXPECT_EQ(static_cast<std::size_t>(MessageRecorder::Pump()), kQuota);
    EXPECT_EQ(m_recorder.Messages({ kFlood }).size(), 2 * kQuota);
    EXPECT_TRUE(ce::PostFromOutside(m_hwnd, kFlood, 3, 0));
    EXPECT_TRUE(ce::NotifyFromOutside(m_hwnd, kFlood, 4, 0));
}

TEST_F(QueueQuota, InputGetsThroughAFullQueueAndComesAfterThePostsBeforeIt)
{
    EXPECT_EQ(FillQueue([&] { return PostMessageW(m_hwnd, kFlood, 0, 0) != FALSE; }), kQuota);
    ASSERT_TRUE(ce::PostInput(m_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20)));
    ASSERT_TRUE(ce::PostInput(m_hwnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 20)));
    MessageRecorder::Pump();
    std::vector<UINT> seen = m_recorder.Messages({ kFlood, WM_LBUTTONDOWN, WM_LBUTTONUP });
    ASSERT_EQ(seen.size(), kQuota + 2);
    EXPECT_EQ(seen[kQuota], static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(seen[kQuota + 1], static_cast<UINT>(WM_LBUTTONUP));
}

}

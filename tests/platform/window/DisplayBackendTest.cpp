/*
 * Puts a display in place whose screen, foreign windows and message boxes write into one shared
 * log, then makes ordinary window calls and compares what the log heard. The three recorders hold
 * the same DisplayLog through shared pointers, so the order of events across them can be checked
 * as one list. The fixture installs them before each test and puts a plain NullDisplay back
 * afterwards. Window messages are handled by a MessageRecorder, which also owns the windows the
 * tests create.
 */
#include "MessageRecorder.h"

#include "platform/window/DisplayBackend.h"
#include "platform/window/MessageBoxPolicy.h"
#include "platform/window/NullDisplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::MessageRecorder;

// A made-up handle that these fakes only compare by value, so no window has to stand behind it.
HWND const kForeign = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x04A00007));

// What the window system told the display, and a make-believe window of
// another process.
struct DisplayLog {
    std::vector<std::string> events;
    // Kept apart from events, so the exact event lists the tests expect do not have to mention
    // presents.
    std::vector<RECT> presented;
    DWORD send_timeout { 0 };
    // The id of the last box shown. Hide compares against it, and the message box test needs it to
    // name the box it answers.
    int box { 0 };
};

// What the window system tells each part of the display, in one log.
class RecordingScreen : public ce::NullScreen {
public:
    explicit RecordingScreen(std::shared_ptr<DisplayLog> log)
        : m_log(std::move(log))
    {
    }

    void WindowCreated(HWND, const WindowDescription& description) override
    {
        m_log->events.push_back("created " + ce::Utf8FromWide(description.title));
    }
    void WindowDestroyed(HWND) override { m_log->events.push_back("destroyed"); }
    void WindowShown(HWND, bool visible) override { m_log->events.push_back(visible ? "shown" : "hidden"); }
    void Present(HWND, const ce::Surface&, const RECT& dirty) override { m_log->presented.push_back(dirty); }

private:
    std::shared_ptr<DisplayLog> m_log;
};

class RecordingForeignWindows : public ce::NullForeignWindows {
public:
    explicit RecordingForeignWindows(std::shared_ptr<DisplayLog> log)
        : m_log(std::move(log))
    {
    }

    // Matches on the title alone and ignores case, so a search for "QUILMET" finds the window
    // titled "Quilmet". A search without a title finds nothing.
    HWND Find(std::optional<ce::WStringView>, std::optional<ce::WStringView> title) override
    {
        return title && ce::EqualsIgnoreCase(*title, u"Quilmet") ? kForeign : nullptr;
    }
    bool Contains(HWND hwnd) override { return hwnd == kForeign; }
    bool Post(HWND hwnd, UINT message, WPARAM, LPARAM) override
    {
        m_log->events.push_back("post " + std::to_string(message));
        return hwnd == kForeign;
    }
    // The reply 77 is a number no other fake produces, so seeing it come out of SendMessageW shows
    // that the result was carried back from here.
    bool Send(HWND, UINT message, WPARAM, LPARAM, DWORD timeout_ms, LRESULT* result) override
    {
        m_log->events.push_back("send " + std::to_string(message));
        m_log->send_timeout = timeout_ms;
        *result = 77;
        return true;
    }
    bool Show(HWND, int command) override
    {
        m_log->events.push_back("show " + std::to_string(command));
        return true;
    }
    void Broadcast(UINT message, WPARAM, LPARAM, bool send) override
    {
        m_log->events.push_back((send ? "broadcast send " : "broadcast post ") + std::to_string(message));
    }

private:
    std::shared_ptr<DisplayLog> m_log;
};

class RecordingMessageBoxes : public ce::MessageBoxDisplay {
public:
    explicit RecordingMessageBoxes(std::shared_ptr<DisplayLog> log)
        : m_log(std::move(log))
    {
    }

    // Reports the box as shown but does not answer it. The answer has to arrive later through
    // MessageBoxPolicy::Answer, with the id stored here.
    bool Show(int id, HWND, ce::WStringView caption, ce::WStringView, UINT) override
    {
        m_log->events.push_back("box " + ce::Utf8FromWide(caption));
        m_log->box = id;
        return true;
    }
    // The text tells whether the box being closed is the one last shown, so a wrong id turns up in
    // the event list as "other box".
    void Hide(int id) override { m_log->events.push_back(id == m_log->box ? "box closed" : "other box"); }

private:
    std::shared_ptr<DisplayLog> m_log;
};

class DisplayBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        ce::Display::Install(std::make_unique<ce::NullDisplay>(std::make_unique<RecordingScreen>(m_log),
            std::make_unique<RecordingForeignWindows>(m_log), std::make_unique<RecordingMessageBoxes>(m_log)));
    }
    // The installed display outlives a single test, so it is replaced here. Otherwise later tests
    // would go on writing to this test's log.
    void TearDown() override { ce::Display::Install(std::make_unique<ce::NullDisplay>()); }

    std::shared_ptr<DisplayLog> m_log = std::make_shared<DisplayLog>();
};

TEST_F(DisplayBackend, HearsOfWindowsAndIsGivenWhatWasPainted)
{
    {
        // The inner block ends the recorder's life before the events are compared. Its destructor
        // destroys the window, and without that "destroyed" would be missing from the list.
        MessageRecorder recorder;
        recorder.On(WM_PAINT, [](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
            PAINTSTRUCT paint;
            HDC hdc = BeginPaint(hwnd, &paint);
            RECT spot { 10, 10, 30, 20 };
            // This is the only drawing done, so the one presented rectangle should have the edges
            // of spot: left 10 and bottom 20.
            FillRect(hdc, &spot, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            EndPaint(hwnd, &paint);
            return 0;
        });
        // Returning 1 claims the background is already erased. The default handling would fill it
        // with the white class brush, and the painted area would no longer be just spot.
        recorder.On(WM_ERASEBKGND, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
        HWND hwnd = recorder.Create(u"Shown", WS_VISIBLE);
        MessageRecorder::Pump();
        ASSERT_EQ(m_log->presented.size(), 1u);
        EXPECT_EQ(m_log->presented[0].left, 10);
        EXPECT_EQ(m_log->presented[0].bottom, 20);
        ShowWindow(hwnd, SW_HIDE);
    }
    EXPECT_EQ(m_log->events, (std::vector<std::string> { "created Shown", "shown", "hidden", "destroyed" }));
}

TEST_F(DisplayBackend, ReachesWindowsOfOtherProcesses)
{
    EXPECT_EQ(FindWindowW(nullptr, u"QUILMET"), kForeign);
    EXPECT_TRUE(IsWindow(kForeign));
    EXPECT_TRUE(PostMessageW(kForeign, WM_USER + 1201, 6, 0));
    EXPECT_EQ(SendMessageW(kForeign, WM_USER + 300, 106, 0), 77);
    EXPECT_EQ(m_log->send_timeout, 5000u) << "a send to another process gives up after 5 s";
    EXPECT_TRUE(SendMessageW(HWND_BROADCAST, WM_USER + 300, 106, 0));
    EXPECT_TRUE(ShowWindow(kForeign, SW_HIDE));
    // WM_USER is 1024, so WM_USER + 1201 is logged as 2225 and WM_USER + 300 as 1324. SW_HIDE is
    // 0. The broadcast appears once, as a send, because it came from SendMessageW.
    std::vector<std::string> expected { "post 2225", "send 1324", "broadcast send 1324", "show 0" };
    EXPECT_EQ(m_log->events, expected);
}

TEST_F(DisplayBackend, ShowsTheRealMessageBoxUntilItIsAnswered)
{
    MessageRecorder recorder;
    HWND hwnd = recorder.Create(u"Owner");
    // The display's box is answered by a click that arrives as a message.
    recorder.On(WM_USER + 5, [this](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        ce::MessageBoxPolicy::Answer(m_log->box, IDYES);
        return 0;
    });
    // Posted before the box opens because MessageBoxW does not return until it is answered. The
    // box's own loop dispatches this message, and by then Show has stored the id that the handler
    // uses.
    PostMessageW(hwnd, WM_USER + 5, 0, 0);
    EXPECT_EQ(MessageBoxW(hwnd, u"Quit?", u"Launcher", MB_YESNO), IDYES);
    EXPECT_EQ(m_log->events, (std::vector<std::string> { "created Owner", "box Launcher", "box closed" }));
    // This fixture's TearDown only replaces the display, so the policy's shared state has to be
    // reset here.
    ce::MessageBoxPolicy::Reset();
}

}

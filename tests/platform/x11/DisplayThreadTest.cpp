// The display thread under a flood of events from another connection.

// Xlib's macros (None, Bool) must come after gtest's headers.
#include <gtest/gtest.h>

#include "platform/x11/DisplayThread.h"
#include "platform/x11/XConnection.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Each ping leaves the other connection the moment the one before it was
// handled, so that pings keep arriving while the display thread is
// between looking at its queue and going to sleep. A ping that arrives
// then must still be handled at once, not when something else wakes the
// thread.
TEST(DisplayThread, HandlesEveryEventThatArrivesWithoutWaitingForAnotherWakeUp)
{
    constexpr int kPings = 5000;
    auto connection = ce::XConnection::Open("");
    ASSERT_TRUE(connection);
    ::Display* display = connection->display();
    ::Window window = XCreateSimpleWindow(display, connection->root(), 0, 0, 1, 1, 0, 0, 0);
    XSync(display, False);

    std::mutex mutex;
    std::condition_variable handled_changed;
    int handled = 0;
    auto thread = std::make_unique<ce::DisplayThread>(*connection);
    thread->Start([&](XEvent& event) {
        if (event.type != ClientMessage)
            return;
        std::lock_guard lock(mutex);
        ++handled;
        handled_changed.notify_one();
    });

    ::Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    Atom ping = XInternAtom(other, "_W32_TEST_PING", False);
    int stuck_at = -1;
    for (int i = 0; i < kPings && stuck_at < 0; ++i) {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = ping;
        event.xclient.format = 32;
        XSendEvent(other, window, False, NoEventMask, &event);
        XFlush(other);
        std::unique_lock lock(mutex);
        // Far longer than a ping takes: only a ping left unseen waits this
        // long.
        if (!handled_changed.wait_for(lock, std::chrono::seconds(5), [&] { return handled > i; }))
            stuck_at = i;
    }
    EXPECT_EQ(stuck_at, -1) << "a ping sat unhandled";
    XCloseDisplay(other);
    thread.reset();
    XDestroyWindow(display, window);
    XSync(display, False);
}

}

// The display thread under a flood of events from another connection.

// Xlib's macros (None, Bool) must come after gtest's headers.
#include <gtest/gtest.h>

#include "platform/x11/DisplayThread.h"
#include "platform/x11/XConnection.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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

// A thread that handed the display thread a request and then makes one
// of its own straight on the connection: the server takes them in that
// order, however long the display thread takes to get to the first.
TEST(DisplayThread, RequestsMadeStraightGoAfterWorkHandedOverBefore)
{
    auto connection = ce::XConnection::Open("");
    ASSERT_TRUE(connection);
    ::Display* observer = XOpenDisplay(nullptr);
    ASSERT_NE(observer, nullptr);
    // Client messages to a window go to the client that made it.
    ::Window window = XCreateSimpleWindow(observer, DefaultRootWindow(observer), 0, 0, 1, 1, 0, 0, 0);
    Atom kind = XInternAtom(observer, "_W32_TEST_ORDER", False);
    XSync(observer, False);
    auto thread = std::make_unique<ce::DisplayThread>(*connection);
    thread->Start([](XEvent&) {});

    auto send = [&](long number) {
        long values[5] = { number, 0, 0, 0, 0 };
        connection->SendClientMessage(window, kind, values);
    };
    thread->Submit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        send(1);
    });
    connection->MakeRequests([&] { send(2); });

    std::vector<long> arrived;
    while (arrived.size() < 2) {
        XEvent event;
        XNextEvent(observer, &event);
        if (event.type == ClientMessage && event.xclient.message_type == kind)
            arrived.push_back(event.xclient.data.l[0]);
    }
    EXPECT_EQ(arrived, (std::vector<long> { 1, 2 }));
    thread.reset();
    XCloseDisplay(observer);
}

}

/*
 * Times round trips between two plain Xlib clients. The constructor starts a second process as the
 * echo, which is to run RunEcho, and learns its window id from the file its output goes to.
 * Measure then sends pings that carry its own window and a running number, and takes the time
 * until the pong with that number is back.
 */
#include "RawExchange.h"

#include "ChildProcess.h"
#include "PeerProcess.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <poll.h>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kPing = "_RAW_EXCHANGE_PING";
constexpr const char* kPong = "_RAW_EXCHANGE_PONG";
constexpr auto kPatience = std::chrono::seconds(10);

void SendClientMessage(Display* display, Window target, Atom type, long first, long second)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    // With NoEventMask the event goes to the client that created the window, so neither side has
    // to select any input.
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// Waits for the next event as a plain client does: Xlib's queue first,
// then the socket. False when nothing came in time.
bool NextEvent(Display* display, XEvent& event, Clock::time_point until)
{
    // Events Xlib has already read off the socket would not wake poll, so its queue has to be
    // empty before waiting. The loop also covers a poll that wakes without a complete event.
    while (XPending(display) == 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd fd { ConnectionNumber(display), POLLIN, 0 };
        poll(&fd, 1, static_cast<int>(left));
    }
    XNextEvent(display, &event);
    return true;
}

}

struct RawExchange::Echo {
    testing_support::ChildProcess process;
};

RawExchange::RawExchange(const std::string& self, const std::string& echo_argument, const std::string& scratch_file)
    : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        throw std::runtime_error("cannot open the X display");
    m_echo.reset(new Echo { testing_support::ChildProcess({ self, echo_argument }, scratch_file) });
    m_own = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    m_ping = XInternAtom(m_display, kPing, False);
    m_pong = XInternAtom(m_display, kPong, False);
    // The echo writes its window's id once the window is there.
    auto until = Clock::now() + kPatience;
    while (m_target == 0 && Clock::now() < until) {
        std::string text = testing_support::ReadHostFile(scratch_file);
        // The newline marks the id as complete: a file caught at "4194" while "4194305" is being
        // written is read again 5 ms later.
        if (!text.empty() && text.back() == '\n')
            m_target = std::stoul(text);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (m_target == 0)
        throw std::runtime_error("the echo did not start");
}

RawExchange::~RawExchange()
{
    m_echo.reset();
    XCloseDisplay(m_display);
}

std::vector<double> RawExchange::Measure(long count)
{
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        auto start = Clock::now();
        SendClientMessage(m_display, m_target, m_ping, static_cast<long>(m_own), i);
        XEvent event {};
        bool answered = false;
        while (!answered) {
            // Each exchange has its own 10 seconds; one that runs out discards the whole series,
            // so an empty result means failure for any count above zero.
            if (!NextEvent(m_display, event, start + kPatience))
                return {};
            // Other events, and pongs with another number, are read and dropped while the clock
            // runs on.
            answered
                = event.type == ClientMessage && event.xclient.message_type == m_pong && event.xclient.data.l[1] == i;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return micros;
}

int RawExchange::RunEcho()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom ping = XInternAtom(display, kPing, False);
    Atom pong = XInternAtom(display, kPong, False);
    // The server must have made the window before its id is given out, or a ping could name a
    // window that doesn't exist yet.
    XSync(display, False);
    std::printf("%lu\n", window);
    // Output to a file is held in a buffer, and the loop below never returns to flush it.
    std::fflush(stdout);
    while (true) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == ping)
            SendClientMessage(display, static_cast<Window>(event.xclient.data.l[0]), pong, 0, event.xclient.data.l[1]);
    }
}

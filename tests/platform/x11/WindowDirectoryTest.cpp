// The window directory, kept from the server's events, against what the
// server says when asked afresh on a connection of the test's own: after a
// storm of programs starting and ending, after restacking, and under a
// program that makes more windows, and longer names, than any program of
// the terminal would.

// Xlib's macros (None, Bool) must come after gtest's headers.
#include <gtest/gtest.h>

#include "PeerProcess.h"

#include "platform/core/WideString.h"
#include "platform/window/WindowApi.h"
#include "platform/x11/WindowDirectory.h"
#include "platform/x11/X11Handles.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XEventReader.h"
#include "support/TempDevice.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

namespace {

constexpr auto kServerPatience = std::chrono::seconds(15);

struct DisplayCloser {
    void operator()(::Display* display) const { XCloseDisplay(display); }
};
using OwnDisplay = std::unique_ptr<::Display, DisplayCloser>;

// The windows of the terminal's programs as the server has them now, top
// first, by the title they carry.
std::vector<std::pair<::Window, std::string>> TitlesOnServer(::Display* display)
{
    std::vector<std::pair<::Window, std::string>> windows;
    Atom class_atom = XInternAtom(display, "_W32_CLASS", False);
    Atom title_atom = XInternAtom(display, "_W32_TITLE", False);
    ::Window root = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return windows;
    for (unsigned int i = count; i-- > 0;) {
        auto read = [&](Atom property) -> std::optional<std::string> {
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long left = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], property, 0, 1024, False, AnyPropertyType, &type, &format,
                    &items, &left, &data)
                    != Success
                || type == None) {
                if (data)
                    XFree(data);
                return std::nullopt;
            }
            std::string text(reinterpret_cast<char*>(data), items);
            XFree(data);
            return text;
        };
        if (read(class_atom))
            windows.emplace_back(children[i], read(title_atom).value_or(""));
    }
    if (children)
        XFree(children);
    return windows;
}

::Window TopMostTitled(::Display* display, const std::string& title)
{
    for (const auto& [window, carried] : TitlesOnServer(display)) {
        if (carried == title)
            return window;
    }
    return None;
}

HWND Find(const std::string& title)
{
    return FindWindowW(nullptr, ce::WideFromUtf8(title).c_str());
}

std::string TitleOf(int i)
{
    return "Storm" + std::to_string(i);
}

class WindowDirectory : public ::testing::Test {
protected:
    WindowDirectory()
        : m_display(XOpenDisplay(nullptr))
    {
    }

    std::vector<std::string> PeerWords(const std::string& title) const
    {
        return { "peer", "--class", "StormPeer", "--title", title, "--hidden", "--log", "/dev/null" };
    }

    // Waits until the server holds exactly the windows of `alive` among the
    // storm's titles.
    bool WaitForServer(const std::vector<bool>& alive)
    {
        auto until = std::chrono::steady_clock::now() + kServerPatience;
        while (std::chrono::steady_clock::now() < until) {
            bool settled = true;
            for (std::size_t i = 0; i < alive.size() && settled; ++i)
                settled = (TopMostTitled(m_display.get(), TitleOf(static_cast<int>(i))) != None) == alive[i];
            if (settled)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    testing_support::TempDevice m_device;
    OwnDisplay m_display;
};

TEST_F(WindowDirectory, AfterAStormOfProgramsStartingAndEndingItHoldsWhatTheServerHolds)
{
    ASSERT_TRUE(m_display);
    constexpr int kPrograms = 24;
    std::mt19937 random(20260103);
    std::vector<std::unique_ptr<testing_support::ChildProcess>> programs;
    std::vector<bool> alive(kPrograms, true);
    std::vector<HWND> seen(kPrograms, nullptr);
    // Programs start all at once; a third of them end again at random
    // moments, some before their window is even there. Lookups run all
    // through the storm.
    for (int i = 0; i < kPrograms; ++i) {
        programs.push_back(testing_support::StartTermctl(PeerWords(TitleOf(i)), "/dev/null"));
        if (i % 3 == 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
            int victim = static_cast<int>(random() % static_cast<unsigned>(i + 1));
            if (alive[static_cast<std::size_t>(victim)]) {
                programs[static_cast<std::size_t>(victim)]->Kill();
                alive[static_cast<std::size_t>(victim)] = false;
            }
        }
        Find(TitleOf(static_cast<int>(random() % kPrograms)));
    }
    ASSERT_TRUE(WaitForServer(alive));

    for (int i = 0; i < kPrograms; ++i) {
        SCOPED_TRACE(TitleOf(i));
        ::Window on_server = TopMostTitled(m_display.get(), TitleOf(i));
        HWND found = Find(TitleOf(i));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(found), on_server);
        EXPECT_EQ(IsWindow(found) != FALSE, on_server != None);
        seen[static_cast<std::size_t>(i)] = found;
    }

    // The rest end too: none of their windows is found once the server
    // has let them go.
    for (int i = 0; i < kPrograms; ++i) {
        if (alive[static_cast<std::size_t>(i)])
            programs[static_cast<std::size_t>(i)]->Kill();
    }
    ASSERT_TRUE(WaitForServer(std::vector<bool>(kPrograms, false)));
    for (int i = 0; i < kPrograms; ++i) {
        SCOPED_TRACE(TitleOf(i));
        EXPECT_EQ(Find(TitleOf(i)), nullptr);
        if (seen[static_cast<std::size_t>(i)]) {
            EXPECT_FALSE(IsWindow(seen[static_cast<std::size_t>(i)]));
            EXPECT_FALSE(PostMessageW(seen[static_cast<std::size_t>(i)], WM_USER, 0, 0));
        }
    }
}

TEST_F(WindowDirectory, OfTwoWindowsWithOneTitleTheOneOnTopIsFoundAsTheServerRestacksThem)
{
    ASSERT_TRUE(m_display);
    testing_support::PeerProcess lower("Twin", "Twin", { "--hidden" });
    ASSERT_TRUE(lower.hwnd());
    testing_support::PeerProcess upper("Twin", "TwinUpper", { "--hidden" });
    ASSERT_TRUE(upper.hwnd());
    ::Display* display = m_display.get();
    Atom title_atom = XInternAtom(display, "_W32_TITLE", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // Both carry one title now; the one made last is on top.
    auto upper_window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(upper.hwnd()));
    auto lower_window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(lower.hwnd()));
    const std::string twin = "Twin";
    XChangeProperty(display, upper_window, title_atom, utf8, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(twin.data()), static_cast<int>(twin.size()));
    XSync(display, False);
    ASSERT_TRUE(testing_support::PumpUntil([&] { return Find("Twin") == upper.hwnd(); })) << "its new title";
    for (::Window raised : { lower_window, upper_window, lower_window }) {
        XRaiseWindow(display, raised);
        XSync(display, False);
        ASSERT_EQ(TopMostTitled(display, "Twin"), raised);
        EXPECT_TRUE(
            testing_support::PumpUntil([&] { return reinterpret_cast<std::uintptr_t>(Find("Twin")) == raised; }));
    }
}

// A program that makes windows no program of the terminal would: names
// longer than the device allows, and more windows than the directory
// keeps. What it holds stays bounded, and lookups stay right.
TEST_F(WindowDirectory, WindowsBeyondWhatItKeepsAreStillFoundRight)
{
    ASSERT_TRUE(m_display);
    ::Display* display = m_display.get();
    Atom class_atom = XInternAtom(display, "_W32_CLASS", False);
    Atom title_atom = XInternAtom(display, "_W32_TITLE", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    auto make = [&](const std::string& class_name, const std::string& title) {
        ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XChangeProperty(display, window, class_atom, utf8, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(class_name.data()), static_cast<int>(class_name.size()));
        XChangeProperty(display, window, title_atom, utf8, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        return window;
    };

    struct Named {
        std::string class_name;
        std::string title;
        bool found_by_class;
        bool found_by_title;
    };
    const std::vector<Named> names {
        { "Ordinary", "Ordinary", true, true },
        { std::string(256, 'C'), "LongestClass", true, true },
        { std::string(257, 'D'), "ClassTooLong", false, false },
        { "LongestTitle", std::string(512, 'T'), true, true },
        { "TitleTooLong", std::string(513, 'U'), true, false },
    };
    std::vector<::Window> made;
    for (const Named& named : names)
        made.push_back(make(named.class_name, named.title));
    XSync(display, False);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].title.substr(0, 20));
        HWND by_class = FindWindowW(ce::WideFromUtf8(names[i].class_name).c_str(), nullptr);
        HWND by_title = Find(names[i].title);
        EXPECT_EQ(
            by_class != nullptr && reinterpret_cast<std::uintptr_t>(by_class) == made[i], names[i].found_by_class);
        EXPECT_EQ(
            by_title != nullptr && reinterpret_cast<std::uintptr_t>(by_title) == made[i], names[i].found_by_title);
    }

    // Far more windows than the directory keeps; a program that starts
    // after them is found, and so is one of them.
    std::vector<::Window> flood;
    for (int i = 0; i < 700; ++i)
        flood.push_back(make("Flood", "Flood" + std::to_string(i)));
    XSync(display, False);
    testing_support::PeerProcess late("Late", "Late", { "--hidden" });
    ASSERT_TRUE(late.hwnd());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Find("Flood650")), flood[650]);
    EXPECT_TRUE(IsWindow(late.hwnd()));

    // Once they have gone, the directory holds everything again.
    for (::Window window : flood)
        XDestroyWindow(display, window);
    XSync(display, False);
    EXPECT_TRUE(testing_support::PumpUntil([] { return Find("Flood650") == nullptr; }));
    EXPECT_EQ(Find("Late"), late.hwnd());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Find("Ordinary")), made[0]);
    for (::Window window : made)
        XDestroyWindow(display, window);
    XSync(display, False);
}

// A directory on a connection of the test's own, fed its events one at a
// time as the display thread feeds them: a window that ends is told of
// twice, on itself and then as a child of the root, and a send to it fails
// at the first; by then nothing finds it any more.
// A directory of the test's own on a connection of its own, fed its events
// one at a time by the test.
class OwnDirectory {
public:
    OwnDirectory()
        : m_connection(ce::XConnection::Open(""))
    {
        if (m_connection) {
            m_directory = std::make_unique<ce::WindowDirectory>(*m_connection);
            m_directory->Start();
        }
    }

    bool ready() const { return m_directory != nullptr; }
    ce::WindowDirectory& directory() { return *m_directory; }

    // Handles events until `done` holds after one of them (or with none
    // waiting, given null).
    bool HandleUntil(const std::function<bool(const XEvent*)>& done)
    {
        auto until = std::chrono::steady_clock::now() + kServerPatience;
        while (std::chrono::steady_clock::now() < until) {
            m_connection->Flush();
            XEvent event;
            while (m_connection->events().Next(event)) {
                m_directory->Handle(event);
                if (done(&event))
                    return true;
            }
            if (done(nullptr))
                return true;
            pollfd fd { m_connection->fd(), POLLIN, 0 };
            poll(&fd, 1, 20);
        }
        return false;
    }

private:
    std::unique_ptr<ce::XConnection> m_connection;
    std::unique_ptr<ce::WindowDirectory> m_directory;
};

TEST_F(WindowDirectory, AWindowThatEndsIsForgottenAtTheFirstTellingOfIt)
{
    OwnDirectory own;
    ASSERT_TRUE(own.ready());
    ce::WindowDirectory& directory = own.directory();
    auto handle_until = [&](const std::function<bool(const XEvent*)>& done) { return own.HandleUntil(done); };

    testing_support::PeerProcess peer("EndingPeer", "EndingPeer");
    ASSERT_TRUE(peer.hwnd());
    const ::Window window = ce::XWindowOf(peer.hwnd());
    auto found = [&] {
        auto result = directory.Find(std::nullopt, u"EndingPeer");
        return result && result->window == window;
    };
    ASSERT_TRUE(handle_until([&](const XEvent*) { return found(); }));

    peer.process().Kill();
    ASSERT_TRUE(handle_until([&](const XEvent* event) {
        return event && event->type == DestroyNotify && event->xdestroywindow.window == window
            && event->xdestroywindow.event == window;
    })) << "the window's own telling of its end";
    EXPECT_FALSE(found());
    EXPECT_EQ(directory.Contains(window), std::optional<bool>(false));
}

// Whether another program has a window of the terminal below the root, as
// far as the events told: a window that carries the terminal's class in
// any form counts (one too long for the device, or not text, too), a bare
// X window does not, and one that went counts no more.
TEST_F(WindowDirectory, TellsWhetherAnotherProgramHasAWindowOfTheTerminal)
{
    OwnDirectory own;
    ASSERT_TRUE(own.ready());
    ce::WindowDirectory& directory = own.directory();
    ::Display* other = m_display.get();
    const Atom class_atom = XInternAtom(other, "_W32_CLASS", False);
    const Atom utf8 = XInternAtom(other, "UTF8_STRING", False);
    struct Case {
        const char* name;
        Atom type; // None: no class at all
        std::string value;
        bool counts;
    };
    const Case cases[] = {
        { "a bare window", None, "", false },
        { "a class", utf8, "Quilmet", true },
        { "a class of another type", XA_STRING, "Quilmet", true },
        { "a class longer than the device allows", utf8, std::string(300, 'c'), true },
    };
    ASSERT_TRUE(own.HandleUntil([&](const XEvent*) { return directory.Settled(); }));
    EXPECT_TRUE(directory.OnlyOwnTerminalWindows()) << "a server with no program on it";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
        if (c.type != None) {
            XChangeProperty(other, window, class_atom, c.type, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(c.value.data()), static_cast<int>(c.value.size()));
        }
        // Its class is set before the directory hears of the window and
        // reads it.
        XSync(other, False);
        ASSERT_TRUE(own.HandleUntil([&](const XEvent* event) {
            return event && event->type == CreateNotify && event->xcreatewindow.window == window;
        }));
        EXPECT_FALSE(directory.OnlyOwnTerminalWindows()) << "while its class is still being read";
        ASSERT_TRUE(own.HandleUntil([&](const XEvent*) { return directory.Settled(); }));
        EXPECT_EQ(directory.OnlyOwnTerminalWindows(), !c.counts);
        XDestroyWindow(other, window);
        XSync(other, False);
        ASSERT_TRUE(own.HandleUntil([&](const XEvent* event) {
            return event && event->type == DestroyNotify && event->xdestroywindow.window == window;
        }));
        EXPECT_TRUE(directory.OnlyOwnTerminalWindows()) << "once it went";
    }
}

}

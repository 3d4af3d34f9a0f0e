#include "Terminal.h"

#include "platform/core/UniqueFd.h"
#include "platform/window/WindowApi.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Pings every 500 ms; systemd would restart the launcher after a second
// without one.
constexpr auto kWatchdog = 1000ms;
constexpr auto kPingEvery = kWatchdog / 2;

struct Notice {
    SteadyClock::time_point at;
    std::string text;
};

// The launcher as a service, with the test in systemd's place: a datagram
// socket of its own as NOTIFY_SOCKET, and a watchdog interval.
class ServiceScenario : public testing_support::TerminalScenario {
protected:
    void SetUp() override
    {
        SetUsageLock();
        m_socket.Reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        ASSERT_TRUE(m_socket);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::string path = m_device.Host(".notify").string();
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(::bind(m_socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::setenv("NOTIFY_SOCKET", path.c_str(), 1);
        ::setenv("WATCHDOG_USEC", std::to_string(std::chrono::microseconds(kWatchdog).count()).c_str(), 1);
        StartLauncher(1.0);
        ::unsetenv("NOTIFY_SOCKET");
        ::unsetenv("WATCHDOG_USEC");
    }

    // What the launcher said until `until`, as it came.
    std::vector<Notice> Listen(SteadyClock::time_point until)
    {
        std::vector<Notice> notices;
        while (true) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now()).count();
            if (left <= 0)
                break;
            pollfd wait { m_socket.get(), POLLIN, 0 };
            if (::poll(&wait, 1, static_cast<int>(left)) <= 0)
                continue;
            char text[256];
            ssize_t got = ::recv(m_socket.get(), text, sizeof text, 0);
            if (got > 0) {
                notices.push_back({ SteadyClock::now(), std::string(text, static_cast<std::size_t>(got)) });
                m_heard.push_back(notices.back());
            }
        }
        return notices;
    }
    std::vector<Notice> ListenFor(SteadyClock::duration span) { return Listen(SteadyClock::now() + span); }

    // Waits for a notice with this text; when it came, or nothing.
    std::optional<SteadyClock::time_point> Await(const std::string& text, SteadyClock::duration patience = 10s)
    {
        for (const Notice& notice : m_heard) {
            if (notice.text == text)
                return notice.at;
        }
        auto until = SteadyClock::now() + patience;
        while (SteadyClock::now() < until) {
            for (const Notice& notice : ListenFor(50ms)) {
                if (notice.text == text)
                    return notice.at;
            }
        }
        return std::nullopt;
    }

    // The longest time between two pings, counting from `from` to `to`.
    static SteadyClock::duration LongestSilence(
        const std::vector<Notice>& notices, SteadyClock::time_point from, SteadyClock::time_point to)
    {
        SteadyClock::time_point last = from;
        SteadyClock::duration longest {};
        for (const Notice& notice : notices) {
            if (notice.text != "WATCHDOG=1")
                continue;
            longest = std::max(longest, notice.at - last);
            last = notice.at;
        }
        return std::max(longest, to - last);
    }

    static int Pings(const std::vector<Notice>& notices)
    {
        return static_cast<int>(std::count_if(
            notices.begin(), notices.end(), [](const Notice& notice) { return notice.text == "WATCHDOG=1"; }));
    }

    ce::UniqueFd m_socket;
    std::vector<Notice> m_heard;
};

TEST_F(ServiceScenario, TheLauncherSaysReadyPingsWhileItsLoopTurnsAndSaysStopping)
{
    ASSERT_TRUE(Await("READY=1")) << "once the home screen is painted";

    // Idle: a ping every half interval.
    auto from = SteadyClock::now();
    std::vector<Notice> idle = ListenFor(3s);
    EXPECT_GE(Pings(idle), 4);
    EXPECT_LT(LongestSilence(idle, from, SteadyClock::now()), kWatchdog) << "idle";

    // A flood of posts keeps the loop busy, and it still turns.
    HWND main_window = FindWindowW(u"LAUNCHER", nullptr);
    ASSERT_NE(main_window, nullptr);
    auto flood = std::async(std::launch::async, [main_window] {
        int posted = 0;
        for (auto until = SteadyClock::now() + 3s; SteadyClock::now() < until;)
            posted += PostMessageW(main_window, WM_NULL, 0, 0) ? 1 : 0;
        return posted;
    });
    from = SteadyClock::now();
    std::vector<Notice> flooded = ListenFor(3s);
    EXPECT_GT(flood.get(), 1000);
    EXPECT_LT(LongestSilence(flooded, from, SteadyClock::now()), kWatchdog) << "under a flood";

    // A handler that never returns: the backup pass waits in the open of a
    // file of the memory disk that is a FIFO with nobody writing.
    std::string fifo = m_device.Host("kaTrip/VXRoad/Map/Held.dat").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(Termctl({ "post", "--class", "LAUNCHER", "WM_USER+2900", "0", "0" }).exit_code, 0);
    // The posts of the flood still queued come first: the handler begins
    // when the pings stop, a ping interval and some without one (a ping
    // on its way when it began may still come). Pings from anything but
    // the loop would never stop.
    bool stopped = false;
    for (auto until = SteadyClock::now() + 10s; !stopped && SteadyClock::now() < until;)
        stopped = Pings(ListenFor(kPingEvery + 200ms)) == 0;
    ASSERT_TRUE(stopped) << "the pings went on while the backup pass was held";
    from = SteadyClock::now();
    std::vector<Notice> held = ListenFor(2 * kWatchdog);
    EXPECT_EQ(Pings(held), 0) << "no ping while the main thread is held: systemd would restart the launcher";
    {
        // Let it go: a writer comes and goes, and the copy reads an end.
        ce::UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_TRUE(writer);
    }
    std::vector<Notice> after = ListenFor(2 * kWatchdog);
    EXPECT_GE(Pings(after), 1) << "the pings come back with the loop";

    ASSERT_EQ(::kill(launcher().pid(), SIGTERM), 0);
    EXPECT_TRUE(Await("STOPPING=1"));
    EXPECT_EQ(launcher().Wait(15000), 0);
}

}

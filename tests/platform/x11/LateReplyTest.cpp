// A program ends while its send waits for an answer; the X server hands
// its reply window to the next program that starts, and that one numbers
// its sends from 1 as well. The late answer must not pass for the new
// program's.

// Xlib's macros (None, Bool) must come after gtest's headers.
#include <gtest/gtest.h>

#include "PeerProcess.h"

#include "platform/window/WindowApi.h"
#include "support/TempDevice.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using testing_support::HwndArgument;

constexpr UINT kAsk = WM_USER + 9;
constexpr auto kPatience = std::chrono::seconds(15);

// A window on a thread of its own that answers each send of kAsk with its
// wParam, but only once the test lets it.
class HeldReceiver {
public:
    explicit HeldReceiver(const char16_t* title)
    {
        m_thread = std::thread([this, title] { Run(title); });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_hwnd != nullptr; });
    }
    ~HeldReceiver()
    {
        Release();
        PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
        m_thread.join();
    }

    HWND hwnd() const { return m_hwnd; }

    bool WaitUntilHolding(WPARAM value)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return m_holding.count(value) != 0; });
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // Returns once every send the thread took before has been answered.
    void Settle() { SendMessageW(m_hwnd, WM_NULL, 0, 0); }

private:
    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<HeldReceiver*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
        if (message == kAsk && self) {
            std::unique_lock lock(self->m_mutex);
            self->m_holding.insert(wParam);
            self->m_changed.notify_all();
            self->m_changed.wait(lock, [self] { return self->m_released; });
            return static_cast<LRESULT>(wParam);
        }
        if (message == WM_CLOSE) {
            DestroyWindow(hwnd);
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void Run(const char16_t* title)
    {
        WNDCLASSW window_class {};
        window_class.lpfnWndProc = Proc;
        window_class.lpszClassName = u"HeldReceiver";
        RegisterClassW(&window_class);
        HWND hwnd = CreateWindowExW(0, u"HeldReceiver", title, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
        {
            std::lock_guard lock(m_mutex);
            m_hwnd = hwnd;
            m_changed.notify_all();
        }
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    HWND m_hwnd { nullptr };
    std::set<WPARAM> m_holding;
    bool m_released { false };
    std::thread m_thread;
};

// The windows that a process made on the server, found by the process id
// that every window of the terminal's programs carries (a program that only
// sends has just its hidden reply window).
std::set<::Window> WindowsOf(::Display* display, pid_t pid)
{
    std::set<::Window> found;
    Atom pid_atom = XInternAtom(display, "_W32_PID", False);
    ::Window root_return = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(
                display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left, &data)
                == Success
            && data) {
            if (items == 1 && static_cast<pid_t>(*reinterpret_cast<long*>(data)) == pid)
                found.insert(children[i]);
            XFree(data);
        }
    }
    if (children)
        XFree(children);
    return found;
}

std::set<::Window> WaitForWindowsOf(::Display* display, pid_t pid, bool present)
{
    auto until = std::chrono::steady_clock::now() + kPatience;
    std::set<::Window> windows = WindowsOf(display, pid);
    while (windows.empty() == present && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        windows = WindowsOf(display, pid);
    }
    return windows;
}

TEST(LateReply, AnAnswerForAProgramThatEndedNeverReachesTheOneThatTookItsPlace)
{
    testing_support::TempDevice device;
    // Held open throughout: a connection closing in between would free a
    // place on the server that the second program could take instead.
    ::Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    HeldReceiver first_receiver(u"FirstReceiver");
    HeldReceiver second_receiver(u"SecondReceiver");

    // The first program's send is being handled when it is killed.
    auto first = testing_support::StartTermctl(
        { "send", "--hwnd", HwndArgument(first_receiver.hwnd()), "WM_USER+9", "111", "0", "--timeout", "20000" },
        device.Host("first.out").string());
    ASSERT_TRUE(first_receiver.WaitUntilHolding(111));
    std::set<::Window> first_windows = WaitForWindowsOf(display, first->pid(), true);
    first->Kill();
    ASSERT_TRUE(WaitForWindowsOf(display, first->pid(), false).empty());

    // The next program gets the same reply window and waits for its own
    // send number 1.
    std::string second_output = device.Host("second.out").string();
    auto second = testing_support::StartTermctl(
        { "send", "--hwnd", HwndArgument(second_receiver.hwnd()), "WM_USER+9", "222", "0", "--timeout", "20000" },
        second_output);
    ASSERT_TRUE(second_receiver.WaitUntilHolding(222));
    ASSERT_EQ(WindowsOf(display, second->pid()), first_windows) << "the server gave the new program other window ids";

    // The late answer goes out first, then the real one.
    first_receiver.Release();
    first_receiver.Settle();
    second_receiver.Release();
    EXPECT_EQ(second->Wait(20000), 0);
    EXPECT_EQ(testing_support::ReadHostFile(second_output), "222\n");
    XCloseDisplay(display);
}

}

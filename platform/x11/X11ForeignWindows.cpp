#include "platform/x11/X11ForeignWindows.h"

#include "platform/core/Clock.h"
#include "platform/core/LastError.h"
#include "platform/threads/Thread.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowSystem.h"
#include "platform/x11/DisplayThread.h"
#include "platform/x11/ForeignSend.h"
#include "platform/x11/WindowDirectory.h"
#include "platform/x11/WireMessage.h"
#include "platform/x11/X11Handles.h"
#include "platform/x11/X11MessageNames.h"
#include "platform/x11/X11Sends.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XErrorTrap.h"

#include <limits>

namespace ce {

X11ForeignWindows::X11ForeignWindows(
    XConnection& connection, DisplayThread& thread, WindowDirectory& directory, X11Windows& windows, X11Sends& sends)
    : m_connection(connection)
    , m_thread(thread)
    , m_directory(directory)
    , m_windows(windows)
    , m_sends(sends)
{
}

HWND X11ForeignWindows::Find(std::optional<WStringView> class_name, std::optional<WStringView> title)
{
    std::optional<WString> wanted_class;
    std::optional<WString> wanted_title;
    if (class_name)
        wanted_class = WString(*class_name);
    if (title)
        wanted_title = WString(*title);
    ::Window found = None;
    m_thread.Call([&] {
        if (!m_connection.lost())
            found = m_directory.Find(
                wanted_class, wanted_title, [this](::Window window) { return m_windows.Contains(window); });
    });
    return found == None ? nullptr : HandleOfXWindow(found);
}

bool X11ForeignWindows::Contains(HWND hwnd)
{
    ::Window window = XWindowOf(hwnd);
    if (window == None)
        return false;
    bool foreign = false;
    m_thread.Call([&] {
        if (!m_connection.lost() && !m_windows.Contains(window))
            foreign = m_directory.Describe(window).has_value();
    });
    return foreign;
}

bool X11ForeignWindows::Deliver(Atom kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ::Window window = XWindowOf(hwnd);
    if (window == None)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    std::optional<std::string> name = WireNameOf(message);
    bool delivered = false;
    m_thread.Call([&] {
        if (m_connection.lost())
            return;
        WireMessage wire;
        SetWireMessage(m_connection, wire, message, name);
        wire.wParam = static_cast<DWORD>(wParam);
        wire.lParam = static_cast<DWORD>(lParam);
        long values[5];
        wire.Encode(values);
        // Only windows of the terminal's programs take messages; a window
        // gone since it was found fails here and not later.
        XErrorTrap trap(m_connection);
        if (!m_directory.Describe(window))
            return;
        m_connection.SendClientMessage(window, kind, values);
        delivered = !trap.Failed();
    });
    if (!delivered)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    return true;
}

bool X11ForeignWindows::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Deliver(m_connection.atoms().post, hwnd, message, wParam, lParam);
}

bool X11ForeignWindows::Notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Deliver(m_connection.atoms().notify, hwnd, message, wParam, lParam);
}

bool X11ForeignWindows::Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout_ms, LRESULT* result)
{
    if (result)
        *result = 0;
    ::Window window = XWindowOf(hwnd);
    if (window == None)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    std::shared_ptr<std::vector<unsigned char>> data;
    if (message == WM_COPYDATA) {
        // The record and its bytes are copied now, while the caller's
        // pointers are good; the other process gets its own copy.
        auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!record)
            return FailWith(ERROR_INVALID_PARAMETER);
        if (record->cbData > CopyDataBlob::kMaxBytes)
            return FailWith(ERROR_NOT_ENOUGH_MEMORY);
        CopyDataBlob blob;
        blob.kind = static_cast<DWORD>(record->dwData);
        if (record->cbData && record->lpData) {
            auto* bytes = static_cast<const BYTE*>(record->lpData);
            blob.bytes.assign(bytes, bytes + record->cbData);
        }
        data = std::make_shared<std::vector<unsigned char>>(blob.Encode());
    } else if (CarriesPointer(message)) {
        // Other pointers have no copy that could cross.
        return FailWith(ERROR_NOT_SUPPORTED);
    }

    auto queue = MessageQueue::Current();
    auto send = std::make_shared<ForeignSend>();
    send->target = window;
    send->waiter = queue;
    std::optional<std::string> name = WireNameOf(message);
    m_thread.Submit([this, send, message, name, wParam, lParam, data] {
        WireMessage wire;
        if (!m_connection.lost())
            SetWireMessage(m_connection, wire, message, name);
        wire.wParam = static_cast<DWORD>(wParam);
        wire.lParam = static_cast<DWORD>(lParam);
        m_sends.Start(send, wire, data);
    });

    Clock& clock = Clock::Instance();
    constexpr std::uint64_t kNoDeadline = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t deadline = timeout_ms == INFINITE ? kNoDeadline : clock.Now() + timeout_ms;
    while (!send->done) {
        // Sends to this thread are handled meanwhile, so that two programs
        // sending to each other never deadlock.
        queue->ProcessSent();
        if (send->done)
            break;
        if (ThreadStop::Requested()) {
            m_thread.Submit([this, send] { m_sends.Finish(send, false, 0); });
            return FailWith(ERROR_TIMEOUT);
        }
        if (deadline != kNoDeadline && clock.Now() >= deadline) {
            m_thread.Submit([this, send, timeout_ms] { m_sends.GiveUp(send, timeout_ms); });
            return FailWith(ERROR_TIMEOUT);
        }
        queue->WaitForWake(deadline);
        ThreadStop::Check();
    }
    if (!send->answered)
        return FailWith(send->hung ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
    if (result)
        *result = send->result;
    return true;
}

void X11ForeignWindows::Broadcast(UINT message, WPARAM wParam, LPARAM lParam, bool send)
{
    std::vector<::Window> windows;
    m_thread.Call([&] {
        if (m_connection.lost())
            return;
        for (::Window window : m_directory.TopLevels()) {
            if (!m_windows.Contains(window))
                windows.push_back(window);
        }
    });
    // One at a time, each with the full time-out, as on the device.
    for (::Window window : windows) {
        if (send) {
            LRESULT ignored = 0;
            Send(HandleOfXWindow(window), message, wParam, lParam, kForeignSendTimeout, &ignored);
        } else {
            Post(HandleOfXWindow(window), message, wParam, lParam);
        }
    }
}

bool X11ForeignWindows::SetForeground(HWND hwnd)
{
    // The program that owns the window activates it: its own state of
    // active window and focus follows, and it raises the X window.
    return Deliver(m_connection.atoms().activate, hwnd, 0, 0, 0);
}

bool X11ForeignWindows::Show(HWND hwnd, int command)
{
    ::Window window = XWindowOf(hwnd);
    bool was_visible = false;
    if (window != None) {
        m_thread.Call([&] {
            if (m_connection.lost())
                return;
            auto state = m_connection.MapState(window);
            was_visible = state && *state != IsUnmapped;
        });
    }
    if (!Deliver(m_connection.atoms().show, hwnd, static_cast<UINT>(command), 0, 0))
        return false;
    return was_visible;
}

}

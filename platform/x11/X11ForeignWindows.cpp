#include "platform/x11/X11ForeignWindows.h"

#include "platform/core/Clock.h"
#include "platform/core/LastError.h"
#include "platform/threads/Thread.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowSystem.h"
#include "platform/x11/DisplayThread.h"
#include "platform/x11/ForeignSend.h"
#include "platform/x11/SendChannel.h"
#include "platform/x11/WindowDirectory.h"
#include "platform/x11/WindowQuery.h"
#include "platform/x11/WireMessage.h"
#include "platform/x11/X11Handles.h"
#include "platform/x11/X11MessageNames.h"
#include "platform/x11/X11Sends.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/XConnection.h"

#include <algorithm>
#include <limits>

namespace ce {

namespace {

// How much the display thread reads before it waits for the properties
// still on their way, when a lookup finds nothing.
constexpr int kCatchUpPieces = 16;
constexpr auto kCatchUpLimit = std::chrono::seconds(2);
// How long a sender that gave up waits for the receiver to say whether
// its window's thread is hung: a program whose display still answers says
// so at once.
constexpr DWORD kLongestVerdictWait = 250;

std::optional<WString> Owned(std::optional<WStringView> text)
{
    if (!text)
        return std::nullopt;
    return WString(*text);
}

}

X11ForeignWindows::X11ForeignWindows(XConnection& connection, DisplayThread& thread, WindowDirectory& directory,
    WindowQuery& query, X11Windows& windows, X11Sends& sends)
    : m_connection(connection)
    , m_thread(thread)
    , m_directory(directory)
    , m_query(query)
    , m_windows(windows)
    , m_sends(sends)
{
}

void X11ForeignWindows::CatchUpIfUnsettled()
{
    if (m_thread.IsCurrent() || (m_directory.Settled() && m_thread.Idle()))
        return;
    m_thread.Call([this] {
        if (m_connection.lost())
            return;
        m_thread.HandleWaiting(kCatchUpPieces);
        m_thread.HandleUntil([this] { return m_directory.Settled(); }, kCatchUpLimit);
    });
}

::Window X11ForeignWindows::FindOnServer(const std::optional<WString>& class_name, const std::optional<WString>& title)
{
    ::Window found = None;
    m_thread.Call([&] {
        if (!m_connection.lost())
            found = m_query.Find(class_name, title, [this](::Window window) { return m_windows.Contains(window); });
    });
    return found;
}

std::vector<::Window> X11ForeignWindows::WindowsOnServer()
{
    std::vector<::Window> windows;
    m_thread.Call([&] {
        if (m_connection.lost())
            return;
        for (::Window window : m_query.TopLevels()) {
            if (!m_windows.Contains(window))
                windows.push_back(window);
        }
    });
    return windows;
}

HWND X11ForeignWindows::Find(std::optional<WStringView> class_name, std::optional<WStringView> title)
{
    if (m_connection.lost())
        return nullptr;
    std::optional<WString> wanted_class = Owned(class_name);
    std::optional<WString> wanted_title = Owned(title);
    auto found = m_directory.Find(wanted_class, wanted_title);
    if (found && found->window == None) {
        // A window made a moment ago may still be on its way.
        CatchUpIfUnsettled();
        found = m_directory.Find(wanted_class, wanted_title);
    }
    ::Window window = found ? found->window : FindOnServer(wanted_class, wanted_title);
    return window == None ? nullptr : HandleOfXWindow(window);
}

bool X11ForeignWindows::TakesMessages(::Window window)
{
    if (window == None || m_connection.lost())
        return false;
    auto known = m_directory.Contains(window);
    if (known && !*known) {
        CatchUpIfUnsettled();
        known = m_directory.Contains(window);
    }
    if (known)
        return *known;
    bool foreign = false;
    m_thread.Call([&] {
        if (!m_connection.lost() && !m_windows.Contains(window))
            foreign = m_query.Describe(window).has_value();
    });
    return foreign;
}

bool X11ForeignWindows::Contains(HWND hwnd)
{
    return TakesMessages(XWindowOf(hwnd));
}

bool X11ForeignWindows::Deliver(Atom kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ::Window window = XWindowOf(hwnd);
    // Only windows of the terminal's programs take messages; a window the
    // directory has seen go fails here and not later.
    if (!TakesMessages(window))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    WireMessage wire;
    SetWireMessage(m_connection, wire, message, WireNameOf(message));
    wire.wParam = static_cast<DWORD>(wParam);
    wire.lParam = static_cast<DWORD>(lParam);
    long values[5];
    wire.Encode(values);
    m_connection.MakeRequests([&] { m_connection.SendClientMessage(window, kind, values); });
    if (m_connection.lost())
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
    if (!TakesMessages(window))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);

    auto queue = MessageQueue::Current();
    auto send = std::make_shared<ForeignSend>();
    send->target = window;
    send->waiter = queue;
    WireMessage wire;
    SetWireMessage(m_connection, wire, message, WireNameOf(message));
    wire.wParam = static_cast<DWORD>(wParam);
    wire.lParam = static_cast<DWORD>(lParam);
    SendChannel* channel = m_sends.ChannelOfThisThread();
    // Whatever came back since the last send first: a program hung before
    // may have said meanwhile that it looks for messages again.
    auto take_replies = [&] {
        if (channel)
            channel->TakeReplies([&](const WireReply& reply) { m_sends.HandleReply(reply, channel->token()); });
    };
    int channel_fd = channel ? channel->fd() : -1;
    take_replies();
    m_sends.Start(send, wire, data, channel);

    Clock& clock = Clock::Instance();
    constexpr std::uint64_t kNoDeadline = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t deadline = timeout_ms == INFINITE ? kNoDeadline : clock.Now() + timeout_ms;
    while (!send->done) {
        // Sends to this thread are handled meanwhile, so that two programs
        // sending to each other never deadlock.
        queue->ProcessSent();
        take_replies();
        if (send->done)
            break;
        if (ThreadStop::Requested()) {
            m_sends.Finish(send, false, 0);
            return FailWith(ERROR_TIMEOUT);
        }
        if (deadline != kNoDeadline && clock.Now() >= deadline) {
            m_sends.GiveUp(send, timeout_ms);
            // The receiver says at once whether the window's thread is hung
            // or only slow; a program that says nothing is stopped.
            std::uint64_t verdict_due = clock.Now() + std::min(timeout_ms / 10, kLongestVerdictWait);
            while (send->verdict == ForeignSend::kNoVerdict && clock.Now() < verdict_due && !ThreadStop::Requested()) {
                queue->ProcessSent();
                take_replies();
                if (send->verdict == ForeignSend::kNoVerdict)
                    queue->WaitForWake(verdict_due, channel_fd);
            }
            m_sends.SettleGiveUp(send);
            return FailWith(ERROR_TIMEOUT);
        }
        queue->WaitForWake(deadline, channel_fd);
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
    if (m_connection.lost())
        return;
    CatchUpIfUnsettled();
    auto known = m_directory.Windows();
    std::vector<::Window> windows = known ? *known : WindowsOnServer();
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

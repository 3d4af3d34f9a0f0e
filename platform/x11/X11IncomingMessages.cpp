#include "platform/x11/X11IncomingMessages.h"

#include "platform/window/ForeignMessages.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowApi.h"
#include "platform/window/WindowSystem.h"
#include "platform/x11/DisplayThread.h"
#include "platform/x11/WireMessage.h"
#include "platform/x11/X11Handles.h"
#include "platform/x11/X11MessageBoxes.h"
#include "platform/x11/X11MessageNames.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/XConnection.h"

#include <algorithm>
#include <string>

namespace ce {

namespace {

// How long a send may take from its sender to this process's thread, at
// most, as far as telling a hung thread goes: five seconds as the sender
// counts them are this much less here.
constexpr std::uint64_t kSendTravelAllowance = 250;

std::string ReasonOf(DWORD error)
{
    switch (error) {
    case ERROR_NOT_ENOUGH_QUOTA:
        return "the message queue is full";
    case ERROR_MESSAGE_SYNC_ONLY:
        return "a message that carries a pointer";
    default:
        return "a message for a window that is gone";
    }
}

}

X11IncomingMessages::X11IncomingMessages(
    XConnection& connection, DisplayThread& thread, X11Windows& windows, X11MessageBoxes& boxes)
    : m_connection(connection)
    , m_thread(thread)
    , m_windows(windows)
    , m_boxes(boxes)
{
}

void X11IncomingMessages::Handle(const XClientMessageEvent& event)
{
    const XAtoms& atoms = m_connection.atoms();
    long values[5];
    std::copy(event.data.l, event.data.l + 5, values);
    Atom kind = event.message_type;
    if (kind == atoms.cancel) {
        HandleCancel(WireCancel::Decode(values));
        return;
    }
    WireMessage wire = WireMessage::Decode(values);
    std::optional<std::uint64_t> sender = SenderOf(kind);
    std::optional<SendKey> send;
    if (sender)
        send = SendKey { static_cast<::Window>(wire.reply_window), wire.serial, *sender };
    if (m_boxes.Contains(event.window)) {
        bool handled = (kind == atoms.post || kind == atoms.notify || send) && m_boxes.TakeCommand(event.window, wire);
        if (send)
            Reply(*send, handled ? 1 : 0, Answer::kHandled);
        return;
    }
    if (send) {
        HandleSend(event, *send, wire);
        return;
    }
    if (!m_windows.Contains(event.window))
        return;
    HWND hwnd = HandleOfXWindow(event.window);
    if (kind == atoms.post || kind == atoms.notify) {
        std::optional<UINT> message = LocalMessageOf(m_connection, wire);
        if (!message) {
            Refuse("a message by a name that is not a registered message", event, wire);
            return;
        }
        bool queued = kind == atoms.post ? PostFromOutside(hwnd, *message, wire.wParam, wire.HostLParam())
                                         : NotifyFromOutside(hwnd, *message, wire.wParam, wire.HostLParam());
        if (!queued)
            Refuse(ReasonOf(GetLastError()), event, wire);
    } else if (kind == atoms.show) {
        int command = static_cast<int>(wire.message);
        RunOnWindowThread(hwnd, [hwnd, command] { ShowWindow(hwnd, command); });
    } else if (kind == atoms.activate) {
        RunOnWindowThread(hwnd, [hwnd] { SetForegroundWindow(hwnd); });
    } else {
        Refuse("a client message of an unknown kind", event, wire);
    }
}

// The data is left undecoded, since its layout is not the expected one; the report shows a default
// WireMessage instead. Events for windows that are neither ours nor boxes are ignored.
void X11IncomingMessages::RefuseFormat(const XClientMessageEvent& event)
{
    if (m_windows.Contains(event.window) || m_boxes.Contains(event.window))
        Refuse("a client message of format " + std::to_string(event.format), event, WireMessage {});
}

void X11IncomingMessages::Refuse(const std::string& reason, const XClientMessageEvent& event, const WireMessage& wire)
{
    // The details are built inside the lambda, so the lookup of the atom's name happens only if
    // they are asked for. An atom without a name is shown by its number.
    m_refused.Refuse(reason, [&] {
        std::optional<std::string> kind = m_connection.AtomName(event.message_type);
        return "kind " + (kind ? *kind : std::to_string(event.message_type)) + ", message "
            + std::to_string(wire.message) + (wire.named ? " by name" : "") + ", wParam " + std::to_string(wire.wParam)
            + ", lParam " + std::to_string(wire.lParam);
    });
}

// The token of the sending process if the kind is a send, otherwise nothing. The four fixed kinds
// return early and need no name lookup.
std::optional<std::uint64_t> X11IncomingMessages::SenderOf(Atom kind)
{
    const XAtoms& atoms = m_connection.atoms();
    if (kind == atoms.post || kind == atoms.notify || kind == atoms.show || kind == atoms.activate)
        return std::nullopt;
    // Each process's sends have a kind of their own; its name is asked of
    // the server once and then kept.
    std::optional<std::string> name = m_connection.AtomName(kind);
    return name ? TokenOfSendKind(*name) : std::nullopt;
}

void X11IncomingMessages::HandleSend(const XClientMessageEvent& event, const SendKey& key, const WireMessage& wire)
{
    ::Window window = event.window;
    if (!m_windows.Contains(window)) {
        Reply(key, 0, Answer::kRefused);
        return;
    }
    std::optional<UINT> message = LocalMessageOf(m_connection, wire);
    if (!message) {
        Refuse("a message by a name that is not a registered message", event, wire);
        Reply(key, 0, Answer::kRefused);
        return;
    }
    // The answer goes back from the receiving thread itself.
    auto done = [this, key](LRESULT result) {
        {
            std::lock_guard lock(m_mutex);
            m_incoming.erase(key);
        }
        Reply(key, result, Answer::kHandled);
    };
    HWND hwnd = HandleOfXWindow(window);
    std::shared_ptr<SentMessage> sent;
    if (*message == WM_COPYDATA) {
        auto data = m_connection.ReadBytes(key.reply_window, static_cast<Atom>(wire.lParam),
            m_connection.atoms().copy_data, CopyDataBlob::kMaxSize, true, 8);
        auto blob = data ? CopyDataBlob::Decode(*data) : std::nullopt;
        if (!blob) {
            Refuse("a copy-data record that is missing or malformed", event, wire);
            Reply(key, 0, Answer::kRefused);
            return;
        }
        sent = QueueCopyDataFromOutside(hwnd, wire.wParam, blob->kind, std::move(blob->bytes), done);
    } else {
        sent = QueueSendFromOutside(hwnd, *message, wire.wParam, wire.HostLParam(), done);
    }
    if (sent) {
        std::lock_guard lock(m_mutex);
        // Unless it was answered already.
        if (!sent->done)
            m_incoming[key] = sent;
        return;
    }
    Refuse(ReasonOf(GetLastError()), event, wire);
    Reply(key, 0, Answer::kRefused);
}

void X11IncomingMessages::HandleCancel(const WireCancel& cancel)
{
    // The sender gave up: a send not yet picked up is taken back. Either
    // way the sender is told whether the window's thread is hung, as
    // Windows counts it: not looking for messages for five seconds while
    // this one waited for it.
    SendKey key { static_cast<::Window>(cancel.reply_window), cancel.serial, cancel.token };
    std::shared_ptr<SentMessage> sent;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_incoming.find(key);
        if (it == m_incoming.end())
            return;
        sent = it->second;
    }
    bool withdrawn = WithdrawFromOutside(sent);
    if (withdrawn) {
        std::lock_guard lock(m_mutex);
        m_incoming.erase(key);
    } else if (sent->done) {
        // Answered meanwhile: the answer is on its way.
        return;
    }
    auto window = LocalWindow(sent->hwnd);
    // The sender's five seconds began before the send came here.
    bool hung = !window || !window->queue || window->queue->Hung(kSendTravelAllowance);
    Reply(key, 0, hung ? Answer::kRefusedHung : Answer::kRefused);
    if (hung && window)
        TellWhenItLooks(sent->hwnd, key);
}

void X11IncomingMessages::TellWhenItLooks(HWND hwnd, const SendKey& key)
{
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        auto [waiting, added] = m_waiting_for_look.try_emplace(hwnd);
        first = added;
        if (waiting->second.size() >= kToldPerWindow)
            waiting->second.erase(waiting->second.begin());
        waiting->second.push_back(key);
    }
    if (!first)
        return;
    // Runs when the thread next looks for messages: the senders hear that
    // the window is alive again.
    bool queued = RunOnWindowThread(hwnd, [this, hwnd] {
        std::vector<SendKey> keys;
        {
            std::lock_guard lock(m_mutex);
            if (auto waiting = m_waiting_for_look.find(hwnd); waiting != m_waiting_for_look.end()) {
                keys = std::move(waiting->second);
                m_waiting_for_look.erase(waiting);
            }
        }
        for (const SendKey& told : keys)
            Reply(told, 0, Answer::kRefused);
    });
    if (!queued) {
        std::lock_guard lock(m_mutex);
        m_waiting_for_look.erase(hwnd);
    }
}

void X11IncomingMessages::Reply(const SendKey& send, LRESULT result, Answer answer)
{
    if (send.reply_window == None || m_connection.lost())
        return;
    WireReply reply;
    reply.serial = send.serial;
    reply.result = result;
    reply.handled = answer == Answer::kHandled;
    reply.hung = answer == Answer::kRefusedHung;
    reply.token = send.token;
    long values[5];
    reply.Encode(values);
    // The sender may have ended meanwhile: the error that brings is dropped.
    m_connection.MakeRequests(
        [&] { m_connection.SendClientMessage(send.reply_window, m_connection.atoms().reply, values); });
}

}

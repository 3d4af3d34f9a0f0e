#include "platform/x11/SendChannel.h"

#include "platform/x11/WireMessage.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XEventReader.h"

#include <algorithm>

namespace ce {

namespace {

// Events taken at one go: a program that floods the window holds the
// thread no longer than this before it looks at its own messages again.
constexpr int kEventsAtOnce = 256;

}

std::unique_ptr<SendChannel> SendChannel::Open(const std::string& display_name)
{
    auto connection = XConnection::Open(display_name);
    if (!connection)
        return nullptr;
    // Never shown, never drawn: a window only for client messages, which
    // carries nothing that would make it a window of the terminal's or
    // tell it for the process's own.
    ::Window window = XCreateWindow(
        connection->display(), connection->root(), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    if (window == None)
        return nullptr;
    std::uint64_t token = NewSendToken();
    Atom kind = connection->Intern(SendKindName(token));
    // The window must exist before a send names it: the send leaves
    // through another connection, which the server may serve first.
    XSync(connection->display(), False);
    if (connection->lost())
        return nullptr;
    return std::unique_ptr<SendChannel>(new SendChannel(std::move(connection), window, token, kind));
}

SendChannel::SendChannel(
    std::unique_ptr<XConnection> connection, ::Window reply_window, std::uint64_t token, Atom send_kind)
    : m_connection(std::move(connection))
    , m_reply_window(reply_window)
    , m_token(token)
    , m_send_kind(send_kind)
{
}

SendChannel::~SendChannel() = default;

int SendChannel::fd() const
{
    return m_connection->lost() ? -1 : m_connection->fd();
}

bool SendChannel::lost() const
{
    return m_connection->lost();
}

void SendChannel::TakeReplies(const std::function<void(const WireReply&)>& take)
{
    XEventReader& events = m_connection->events();
    const Atom reply_kind = m_connection->atoms().reply;
    for (int taken = 0; taken < kEventsAtOnce && !m_connection->lost(); ++taken) {
        XEvent event;
        if (!events.Next(event)) {
            if (events.Broken())
                m_connection->MarkLost();
            return;
        }
        const XClientMessageEvent& message = event.xclient;
        if (event.type != ClientMessage || message.window != m_reply_window || message.message_type != reply_kind
            || message.format != 32)
            continue;
        long values[5];
        std::copy(message.data.l, message.data.l + 5, values);
        take(WireReply::Decode(values));
    }
}

}

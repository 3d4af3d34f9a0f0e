#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ce {

class XConnection;
struct WireReply;

// A sending thread's own way back from other programs: a connection to
// the server of its own, with a hidden window that the replies to the
// thread's sends come to, so that a reply wakes the thread that waits for
// it instead of the display thread first, which would then have to wake
// it. The sends themselves leave through the display's connection, in
// order with everything else the process asks of the server. Only the
// thread it belongs to uses it, and only while it sends or waits.
class SendChannel {
public:
    // Null when the server takes no further connection.
    static std::unique_ptr<SendChannel> Open(const std::string& display_name);
    ~SendChannel();
    SendChannel(const SendChannel&) = delete;
    SendChannel& operator=(const SendChannel&) = delete;

    ::Window reply_window() const { return m_reply_window; }
    // Names the channel in its sends' kind and comes back in every reply.
    std::uint64_t token() const { return m_token; }
    // The kind of this channel's sends, as the display's connection knows
    // it.
    Atom send_kind() const { return m_send_kind; }
    // Readable when something came.
    int fd() const;
    bool lost() const;

    // Hands every reply that has come to `take`; what else comes is
    // dropped.
    void TakeReplies(const std::function<void(const WireReply&)>& take);

private:
    SendChannel(std::unique_ptr<XConnection> connection, ::Window reply_window, std::uint64_t token, Atom send_kind);

    std::unique_ptr<XConnection> m_connection;
    ::Window m_reply_window { None };
    std::uint64_t m_token { 0 };
    Atom m_send_kind { None };
};

}

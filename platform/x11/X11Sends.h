#pragma once

#include "platform/window/WindowTypes.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ce {

class PixelFormat;
class SendChannel;
class XConnection;
struct ForeignSend;
struct WireMessage;
struct WireReply;

// This process's sends to windows of other processes, from the moment they
// leave until they are answered, refused, given up or their window goes.
// A send leaves from the sending thread itself, in one client message;
// its reply comes to the sending thread's own channel (SendChannel), or,
// for a thread that could not have one, to a hidden reply window of the
// display's that the display thread reads; a WM_COPYDATA record waits in a
// property of the reply window until the receiver has read it. Any
// thread, except where said.
class X11Sends {
public:
    X11Sends(XConnection& connection, const PixelFormat& format);
    ~X11Sends();
    X11Sends(const X11Sends&) = delete;
    X11Sends& operator=(const X11Sends&) = delete;

    ::Window reply_window() const { return m_reply_window; }
    std::uint64_t token() const { return m_token; }

    // The calling thread's channel, opened on its first send; null when
    // the server would not have another connection. It is closed once the
    // thread has ended, at the next send of any thread or when the display
    // goes.
    SendChannel* ChannelOfThisThread();
    // Called as a thread that sent ends (with no other thread's calls in
    // between that could concern it).
    void ThreadEnded(std::thread::id thread);

    // `channel` null: the reply comes to the display's reply window.
    void Start(const std::shared_ptr<ForeignSend>& send, const WireMessage& wire,
        const std::shared_ptr<std::vector<unsigned char>>& data, const SendChannel* channel);
    // Answered or not: a send that was not answered is cancelled at the
    // receiver.
    void Finish(const std::shared_ptr<ForeignSend>& send, bool answered, LRESULT result);
    // The sender waited its whole time-out: the send is cancelled, and the
    // receiver answers the cancel with whether the window's thread is hung
    // (it has not looked for messages for five seconds while this one
    // waited). The sender waits a moment for that answer (SettleGiveUp).
    void GiveUp(const std::shared_ptr<ForeignSend>& send, DWORD waited_ms);
    // After the wait for the receiver's answer: a window whose thread is
    // hung, or whose program said nothing at all (stopped), counts as hung:
    // further sends to it fail at once for as long as the sender waited,
    // unless its program says meanwhile that its thread looks for messages
    // again. A program that stays hung thus never holds a sender for
    // longer than the time-out at a stretch, and one that was only slow is
    // waited for as before.
    void SettleGiveUp(const std::shared_ptr<ForeignSend>& send);

    // The window went: its sends fail at once.
    void FailTo(::Window window);
    // A reply that came where `token` is ours.
    void HandleReply(const WireReply& reply, std::uint64_t token);

private:
    // What to send once the lock is let go.
    struct Cancel {
        ::Window target { None };
        std::uint32_t serial { 0 };
        ::Window reply_window { None };
        std::uint64_t token { 0 };
        Atom data_property { None };
    };
    // Lock held: marks the send done and returns what must still go to the
    // server (no cancel when the receiver answered it, or refused it).
    Cancel Complete(
        const std::shared_ptr<ForeignSend>& send, bool answered, LRESULT result, bool receiver_knows = false);
    void SendCancel(const Cancel& cancel);

    XConnection& m_connection;
    // Tells the channels of this display from those of another one made
    // before.
    std::uint64_t m_id { 0 };
    // What makes this process's sends its own (see SendKindName): the kind
    // of its sends names it, and replies and cancels carry it.
    std::uint64_t m_token { 0 };
    Atom m_send_kind { None };
    ::Window m_reply_window { None };

    std::mutex m_mutex;
    std::map<std::thread::id, std::unique_ptr<SendChannel>> m_channels;
    // Of threads that ended: closed outside the lock, not while a thread
    // ends (Xlib does not close a display well from there).
    std::vector<std::unique_ptr<SendChannel>> m_ended;
    std::map<std::uint32_t, std::shared_ptr<ForeignSend>> m_sends;
    std::uint32_t m_next_serial { 1 };
    std::vector<bool> m_data_slots;
    // Sends given up whose receiver's answer to the cancel is awaited.
    std::map<std::uint32_t, std::shared_ptr<ForeignSend>> m_given_up;

    // Windows that count as hung: the serial of the send given up on them,
    // and until when (device time) further sends fail at once.
    struct HungMark {
        std::uint32_t serial { 0 };
        std::uint64_t until { 0 };
    };
    std::map<::Window, HungMark> m_hung;
};

}

/*
 * Tracks sends to other processes' windows by serial, from Start to their end: a reply
 * (HandleReply), a failure (Finish, FailTo) or a time-out (GiveUp, then SettleGiveUp). These
 * endings go through Complete under m_mutex, and the first one to mark a send done wins. What
 * Complete returns is sent by SendCancel after the lock is let go. Start consults the hung marks
 * that SettleGiveUp leaves. A process-wide registry lets an ending thread reach the displays that
 * still exist.
 */
#include "platform/x11/X11Sends.h"

#include "platform/core/Clock.h"
#include "platform/window/MessageQueue.h"
#include "platform/x11/ForeignSend.h"
#include "platform/x11/SendChannel.h"
#include "platform/x11/WireMessage.h"
#include "platform/x11/X11Window.h"
#include "platform/x11/XConnection.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace ce {

namespace {

// The displays' sends that are there, by their id, for the threads that
// end: a thread may outlive a display.
struct SendsRegistry {
    std::mutex mutex;
    std::map<std::uint64_t, X11Sends*> sends;
    // Ids count up and are not handed out again, so the id of a display that went finds nothing,
    // even if a new one sits at the same address.
    std::uint64_t next_id { 1 };
};

SendsRegistry& Registry()
{
    // Never destroyed: threads may end after static objects went.
    static SendsRegistry& registry = *new SendsRegistry;
    return registry;
}

// Tells every display the thread sent through that it ended.
struct ThreadEndNotice {
    std::vector<std::uint64_t> sends;
    ~ThreadEndNotice()
    {
        SendsRegistry& registry = Registry();
        // Held across ThreadEnded, so a display cannot finish its destructor meanwhile. The lock
        // order is therefore registry first, then the display's m_mutex; taking the registry lock
        // with m_mutex held could deadlock.
        std::lock_guard lock(registry.mutex);
        for (std::uint64_t id : sends) {
            if (auto found = registry.sends.find(id); found != registry.sends.end())
                found->second->ThreadEnded(std::this_thread::get_id());
        }
    }
};

void Wake(const std::shared_ptr<ForeignSend>& send)
{
    // The send does not keep the waiter's queue alive; if that is gone, there is no one to wake.
    if (auto queue = send->waiter.lock())
        queue->Wake();
}

}

X11Sends::X11Sends(XConnection& connection, const PixelFormat& format)
    : m_connection(connection)
    , m_token(NewSendToken())
{
    m_send_kind = m_connection.Intern(SendKindName(m_token));
    m_reply_window = X11Window::CreateHidden(m_connection, format);
    SendsRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    m_id = registry.next_id++;
    registry.sends[m_id] = this;
}

X11Sends::~X11Sends()
{
    SendsRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // Must come before the members go: once the id is out, an ending thread no longer calls into
    // this object.
    registry.sends.erase(m_id);
}

SendChannel* X11Sends::ChannelOfThisThread()
{
    thread_local ThreadEndNotice notice;
    std::thread::id thread = std::this_thread::get_id();
    // Declared outside the locked block, so the channels swapped into it are closed after the
    // mutex is released.
    std::vector<std::unique_ptr<SendChannel>> ended;
    {
        std::lock_guard lock(m_mutex);
        ended.swap(m_ended);
        // A null entry records that opening failed, so a thread that could not have a channel does
        // not ask the server again on each send. A lost channel also gives null, and the caller
        // falls back to the display's reply window.
        if (auto found = m_channels.find(thread); found != m_channels.end())
            return found->second && !found->second->lost() ? found->second.get() : nullptr;
    }
    // Opened without the lock: it asks the server.
    std::unique_ptr<SendChannel> channel = SendChannel::Open(DisplayString(m_connection.display()));
    SendChannel* opened = channel.get();
    if (std::find(notice.sends.begin(), notice.sends.end(), m_id) == notice.sends.end())
        notice.sends.push_back(m_id);
    std::lock_guard lock(m_mutex);
    m_channels[thread] = std::move(channel);
    return opened;
}

// Moves the channel to m_ended rather than closing it. The entry must go as well, since a later
// thread may get the same thread id.
void X11Sends::ThreadEnded(std::thread::id thread)
{
    std::lock_guard lock(m_mutex);
    if (auto found = m_channels.find(thread); found != m_channels.end()) {
        if (found->second)
            m_ended.push_back(std::move(found->second));
        m_channels.erase(found);
    }
}

void X11Sends::Start(const std::shared_ptr<ForeignSend>& send, const WireMessage& wire,
    const std::shared_ptr<std::vector<unsigned char>>& data, const SendChannel* channel)
{
    WireMessage message = wire;
    send->reply_window = channel ? channel->reply_window() : m_reply_window;
    send->token = channel ? channel->token() : m_token;
    Atom kind = channel ? channel->send_kind() : m_send_kind;
    {
        std::lock_guard lock(m_mutex);
        if (send->done)
            return;
        // While the mark lasts, the send fails here without a message leaving. Once its time is
        // reached the mark is dropped, and this send goes out as a fresh try.
        if (auto hung = m_hung.find(send->target); hung != m_hung.end()) {
            if (Clock::Instance().Now() < hung->second.until) {
                send->hung = true;
                Complete(send, false, 0);
                Wake(send);
                return;
            }
            m_hung.erase(hung);
        }
        send->serial = m_next_serial;
        // Wraps to 1, not 0, because a serial of 0 stands for a send that was never given one.
        m_next_serial = m_next_serial >= WireMessage::kMaxSerial ? 1 : m_next_serial + 1;
        m_sends[send->serial] = send;
        if (data) {
            // Each send waiting at once has a property of its own.
            auto free_slot = std::find(m_data_slots.begin(), m_data_slots.end(), false);
            send->data_slot = static_cast<int>(free_slot - m_data_slots.begin());
            if (free_slot == m_data_slots.end())
                m_data_slots.push_back(true);
            else
                *free_slot = true;
        }
    }
    message.reply_window = static_cast<std::uint32_t>(send->reply_window);
    message.serial = send->serial;
    if (data) {
        // Interned without the lock: it may ask the server.
        Atom property = m_connection.Intern("_W32_COPYDATA_" + std::to_string(send->data_slot));
        std::lock_guard lock(m_mutex);
        // The window went meanwhile.
        if (send->done)
            return;
        send->data_property = property;
        // A pointer would mean nothing in the other process, so lParam carries the atom of the
        // property that holds the record.
        message.lParam = static_cast<DWORD>(property);
    }
    long values[5];
    message.Encode(values);
    // The record and the message in one go: the server takes them in that
    // order, so the receiver finds the record when the message comes. A
    // window that went meanwhile is told by its DestroyNotify.
    m_connection.MakeRequests([&] {
        if (data)
            m_connection.WriteBytes(send->reply_window, send->data_property, m_connection.atoms().copy_data, *data);
        m_connection.SendClientMessage(send->target, kind, values);
    });
    // No reply can come over a lost connection, so the send is failed here instead of leaving its
    // sender to wait.
    if (m_connection.lost())
        Finish(send, false, 0);
}

X11Sends::Cancel X11Sends::Complete(
    const std::shared_ptr<ForeignSend>& send, bool answered, LRESULT result, bool receiver_knows)
{
    Cancel cancel;
    m_sends.erase(send->serial);
    cancel.reply_window = send->reply_window;
    cancel.token = send->token;
    // The record's property is cleared away for an answered send too, so the returned Cancel can
    // hold a property to delete and no target.
    if (send->data_slot >= 0) {
        cancel.data_property = send->data_property;
        m_data_slots[static_cast<std::size_t>(send->data_slot)] = false;
        send->data_slot = -1;
    }
    if (!answered && !receiver_knows && send->serial != 0) {
        cancel.target = send->target;
        cancel.serial = send->serial;
    }
    send->result = result;
    send->answered = answered;
    send->done = true;
    return cancel;
}

void X11Sends::SendCancel(const Cancel& cancel)
{
    if (cancel.target == None && cancel.data_property == None)
        return;
    // Deleting the property and cancelling the send are separate needs: a reply may leave just the
    // first, a failed send without data just the second.
    m_connection.MakeRequests([&] {
        if (cancel.data_property != None)
            XDeleteProperty(m_connection.display(), cancel.reply_window, cancel.data_property);
        if (cancel.target != None) {
            // Given up or failed: the receiver takes the send back if it has
            // not started on it.
            WireCancel wire;
            wire.reply_window = static_cast<std::uint32_t>(cancel.reply_window);
            wire.serial = cancel.serial;
            wire.token = cancel.token;
            long values[5];
            wire.Encode(values);
            m_connection.SendClientMessage(cancel.target, m_connection.atoms().cancel, values);
        }
    });
}

void X11Sends::Finish(const std::shared_ptr<ForeignSend>& send, bool answered, LRESULT result)
{
    Cancel cancel;
    {
        std::lock_guard lock(m_mutex);
        if (send->done)
            return;
        cancel = Complete(send, answered, result);
    }
    SendCancel(cancel);
    Wake(send);
}

void X11Sends::GiveUp(const std::shared_ptr<ForeignSend>& send, DWORD waited_ms)
{
    Cancel cancel;
    {
        std::lock_guard lock(m_mutex);
        if (send->done)
            return;
        cancel = Complete(send, false, 0);
        // Entered before SendCancel goes out, so the receiver's answer to the cancel finds the
        // send waiting in m_given_up.
        if (send->serial != 0) {
            send->given_up_at = Clock::Instance().Now();
            send->waited_ms = waited_ms;
            m_given_up[send->serial] = send;
        }
    }
    SendCancel(cancel);
}

void X11Sends::SettleGiveUp(const std::shared_ptr<ForeignSend>& send)
{
    std::lock_guard lock(m_mutex);
    // Nothing to settle for a send that is not awaited, such as one that ended before GiveUp or
    // was settled already.
    if (!m_given_up.erase(send->serial))
        return;
    if (send->verdict == ForeignSend::kAlive)
        return;
    // Given up at 20000 after waiting 5000 ms, the window fails further sends until 25000.
    m_hung[send->target] = HungMark { send->serial, send->given_up_at + send->waited_ms };
}

void X11Sends::FailTo(::Window window)
{
    // Collected first because Finish takes m_mutex itself and erases from m_sends, which would
    // break this loop. The shared pointers keep the sends alive in between.
    std::vector<std::shared_ptr<ForeignSend>> failed;
    {
        std::lock_guard lock(m_mutex);
        m_hung.erase(window);
        for (const auto& [serial, send] : m_sends) {
            if (send->target == window)
                failed.push_back(send);
        }
    }
    for (const auto& send : failed)
        Finish(send, false, 0);
}

void X11Sends::HandleReply(const WireReply& reply, std::uint64_t token)
{
    // An answer for a process that used this reply window before, and one
    // that comes after the sender gave up, find nothing.
    if (reply.token != token)
        return;
    std::shared_ptr<ForeignSend> send;
    Cancel leftover;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_sends.find(reply.serial);
        if (it == m_sends.end() || it->second->token != token) {
            // A late answer, or what the window's program says of a send
            // given up: the window is alive after all, unless it says its
            // thread is hung.
            if (!reply.hung)
                std::erase_if(m_hung, [&](const auto& mark) { return mark.second.serial == reply.serial; });
            if (auto given_up = m_given_up.find(reply.serial);
                given_up != m_given_up.end() && given_up->second->token == token) {
                given_up->second->verdict = reply.hung ? ForeignSend::kHung : ForeignSend::kAlive;
                Wake(given_up->second);
            }
            return;
        }
        send = it->second;
        send->hung = reply.hung;
        // The receiver has dealt with the send, even when it refused it, so no cancel goes back; a
        // data property is still deleted.
        leftover = Complete(send, reply.handled, reply.result, true);
    }
    SendCancel(leftover);
    Wake(send);
}

}

#include "platform/x11/X11Sends.h"

#include "platform/core/Clock.h"
#include "platform/window/MessageQueue.h"
#include "platform/x11/ForeignSend.h"
#include "platform/x11/WindowDirectory.h"
#include "platform/x11/WireMessage.h"
#include "platform/x11/X11MessageBoxes.h"
#include "platform/x11/X11Window.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XErrorTrap.h"

#include <algorithm>
#include <random>
#include <string>

namespace ce {

namespace {

// Drawn from the system's random source: never the same for two processes
// of one display, whenever they ran.
std::uint64_t NewProcessToken()
{
    std::random_device random;
    return (static_cast<std::uint64_t>(random()) << 32) | random();
}

}

X11Sends::X11Sends(XConnection& connection, const PixelFormat& format, WindowDirectory& directory, X11Windows& windows,
    X11MessageBoxes& boxes)
    : m_connection(connection)
    , m_directory(directory)
    , m_windows(windows)
    , m_boxes(boxes)
    , m_token(NewProcessToken())
{
    m_send_kind = m_connection.Intern(SendKindName(m_token));
    m_reply_window = X11Window::CreateHidden(m_connection, format);
}

X11Sends::~X11Sends() = default;

void X11Sends::Start(const std::shared_ptr<ForeignSend>& send, const WireMessage& wire,
    const std::shared_ptr<std::vector<unsigned char>>& data)
{
    if (send->done)
        return;
    if (m_connection.lost()) {
        Finish(send, false, 0);
        return;
    }
    if (auto hung = m_hung.find(send->target); hung != m_hung.end()) {
        if (Clock::Instance().Now() < hung->second.until) {
            send->hung = true;
            Finish(send, false, 0);
            return;
        }
        m_hung.erase(hung);
    }
    ::Display* display = m_connection.display();
    send->serial = m_next_serial;
    m_next_serial = m_next_serial >= WireMessage::kMaxSerial ? 1 : m_next_serial + 1;
    m_sends[send->serial] = send;

    WireMessage message = wire;
    message.reply_window = static_cast<std::uint32_t>(m_reply_window);
    message.serial = send->serial;
    XErrorTrap trap(m_connection);
    if (!m_directory.Describe(send->target)) {
        trap.Failed();
        Finish(send, false, 0);
        return;
    }
    if (data) {
        // Each send waiting at once has a property of its own.
        auto free_slot = std::find(m_data_slots.begin(), m_data_slots.end(), false);
        send->data_slot = static_cast<int>(free_slot - m_data_slots.begin());
        if (free_slot == m_data_slots.end())
            m_data_slots.push_back(true);
        else
            *free_slot = true;
        send->data_property = m_connection.Intern("_W32_COPYDATA_" + std::to_string(send->data_slot));
        m_connection.WriteBytes(m_reply_window, send->data_property, m_connection.atoms().copy_data, *data);
        message.lParam = static_cast<DWORD>(send->data_property);
    }
    // A window of another program tells us when it goes.
    if (!m_windows.Contains(send->target) && !m_boxes.Contains(send->target))
        XSelectInput(display, send->target, StructureNotifyMask);
    long values[5];
    message.Encode(values);
    m_connection.SendClientMessage(send->target, m_send_kind, values);
    if (trap.Failed())
        Finish(send, false, 0);
}

void X11Sends::Finish(const std::shared_ptr<ForeignSend>& send, bool answered, LRESULT result)
{
    if (send->done)
        return;
    m_sends.erase(send->serial);
    if (send->data_slot >= 0) {
        if (!m_connection.lost())
            XDeleteProperty(m_connection.display(), m_reply_window, send->data_property);
        m_data_slots[static_cast<std::size_t>(send->data_slot)] = false;
        send->data_slot = -1;
    }
    if (!answered && send->serial != 0 && !m_connection.lost()) {
        // Given up or failed: the receiver takes the send back if it has
        // not started on it.
        WireCancel cancel;
        cancel.reply_window = static_cast<std::uint32_t>(m_reply_window);
        cancel.serial = send->serial;
        cancel.token = m_token;
        long values[5];
        cancel.Encode(values);
        XErrorTrap trap(m_connection);
        m_connection.SendClientMessage(send->target, m_connection.atoms().cancel, values);
        trap.Failed();
    }
    send->result = result;
    send->answered = answered;
    send->done = true;
    if (auto queue = send->waiter.lock())
        queue->Wake();
}

void X11Sends::GiveUp(const std::shared_ptr<ForeignSend>& send, DWORD waited_ms)
{
    if (send->done)
        return;
    if (send->serial != 0)
        m_hung[send->target] = HungMark { send->serial, Clock::Instance().Now() + waited_ms };
    Finish(send, false, 0);
}

void X11Sends::FailTo(::Window window)
{
    m_hung.erase(window);
    std::vector<std::shared_ptr<ForeignSend>> failed;
    for (const auto& [serial, send] : m_sends) {
        if (send->target == window)
            failed.push_back(send);
    }
    for (const auto& send : failed)
        Finish(send, false, 0);
}

void X11Sends::HandleReply(const WireReply& reply)
{
    // An answer for a process that used this reply window before, and one
    // that comes after the sender gave up, find nothing.
    if (reply.token != m_token)
        return;
    auto it = m_sends.find(reply.serial);
    if (it == m_sends.end()) {
        // A late answer, or the refusal of a send taken back by a window
        // that was only busy: the window is alive after all.
        std::erase_if(m_hung, [&](const auto& mark) { return mark.second.serial == reply.serial; });
        return;
    }
    // Finish drops the map's entry; the send must outlive that.
    std::shared_ptr<ForeignSend> send = it->second;
    Finish(send, reply.handled, reply.result);
}

}

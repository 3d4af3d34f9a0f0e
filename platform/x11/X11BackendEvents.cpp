// The display thread's side of the X11 display: messages and input that
// arrive from the server, and the sends of this process on their way.

#include "platform/x11/X11Backend.h"

#include "platform/window/ForeignMessages.h"
#include "platform/window/MessageBoxPolicy.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/WindowApi.h"
#include "platform/x11/DisplayThread.h"
#include "platform/x11/ForeignSend.h"
#include "platform/x11/WindowDirectory.h"
#include "platform/x11/WireMessage.h"
#include "platform/x11/X11Window.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XErrorTrap.h"

#include <algorithm>

namespace ce {

namespace {

// The largest record of 16 MiB plus its two header words, the same sum as
// `CopyDataBlob::kMaxSize`.
constexpr std::size_t kMaxCopyDataProperty = 16 * 1024 * 1024 + 8;

// A window's handle is its X id in another type, so no table is needed. The conversion proves
// nothing about the window: callers check with `IsOurs` before they act on the handle.
HWND HandleOf(::Window window)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

}

void X11Backend::HandleEvent(XEvent& event)
{
    switch (event.type) {
    case ClientMessage:
        HandleClientMessage(event.xclient);
        break;
    case ButtonPress:
    case ButtonRelease:
        HandleButton(event.xbutton);
        break;
    case DestroyNotify:
        FailSendsTo(event.xdestroywindow.window);
        break;
    case MapNotify:
        // Reports made to the window itself are left out, so a change that is reported twice is
        // handled once.
        if (event.xmap.event == m_connection->root())
            HandleStackingChange(event.xmap.window, event.xmap.override_redirect);
        break;
    case ConfigureNotify:
        if (event.xconfigure.event == m_connection->root())
            HandleStackingChange(event.xconfigure.window, event.xconfigure.override_redirect);
        break;
    default:
        break;
    }
}

// Gives the number this process uses for the message. A plain message keeps its number; a named
// one carries an atom, whose name is registered here to get the local number.
std::optional<UINT> X11Backend::LocalMessage(const WireMessage& wire)
{
    if (!wire.named)
        return wire.message;
    std::optional<std::string> name = m_connection->AtomName(static_cast<Atom>(wire.message));
    const std::string prefix = "_W32_MESSAGE ";
    // The prefix must stand at the very start. An atom named "_W32_MESSAGE Foo" registers "Foo";
    // any other atom gives no message, so a sender cannot have arbitrary atom names registered.
    if (!name || name->rfind(prefix, 0) != 0)
        return std::nullopt;
    UINT message = RegisterWindowMessageW(WideFromUtf8(name->substr(prefix.size())).c_str());
    if (!message)
        return std::nullopt;
    return message;
}

// The order of the tests matters, because the five values mean different things for each type.
// Replies, window manager protocols and cancels are taken out first; only what is left is decoded
// as a `WireMessage`. A cancel read that way would have its reply window taken for a message
// number.
void X11Backend::HandleClientMessage(const XClientMessageEvent& event)
{
    const XAtoms& atoms = m_connection->atoms();
    if (event.format != 32)
        return;
    long values[5];
    std::copy(event.data.l, event.data.l + 5, values);
    if (event.window == m_reply_window) {
        if (event.message_type == atoms.reply)
            HandleReply(event);
        return;
    }
    if (event.message_type == atoms.wm_protocols) {
        if (static_cast<Atom>(event.data.l[0]) != atoms.wm_delete_window)
            return;
        // The window manager's close button: the program decides.
        if (Box* box = BoxOf(event.window)) {
            // A box with a single answer closes with that answer. With several, closing means
            // IDCANCEL if the box offers it; a box with only yes and no stays open.
            std::vector<int> answers = MessageBoxPicture::Answers(box->type);
            if (std::find(answers.begin(), answers.end(), IDCANCEL) != answers.end() || answers.size() == 1)
                AnswerBox(*box, answers.size() == 1 ? answers.front() : IDCANCEL);
        } else if (IsOurs(event.window)) {
            // Posted, not sent, so the display thread doesn't wait for the program to decide.
            PostMessageW(HandleOf(event.window), WM_CLOSE, 0, 0);
        }
        return;
    }
    if (event.message_type == atoms.cancel) {
        HandleCancel(WireCancel::Decode(values));
        return;
    }
    WireMessage wire = WireMessage::Decode(values);
    std::optional<std::uint64_t> sender = SenderOf(event.message_type);
    // Boxes are looked up first, since they follow rules of their own and have no message queue
    // path here.
    if (Box* box = BoxOf(event.window)) {
        HandleBoxMessage(*box, event.message_type, sender, wire);
        return;
    }
    HandleWindowMessage(event.window, event.message_type, sender, wire);
}

// Gives the token of the sending process when the kind is a send, and nothing for other kinds. The
// four fixed kinds are sorted out by atom, without asking for a name.
std::optional<std::uint64_t> X11Backend::SenderOf(Atom kind)
{
    const XAtoms& atoms = m_connection->atoms();
    if (kind == atoms.post || kind == atoms.notify || kind == atoms.show || kind == atoms.activate)
        return std::nullopt;
    // Each process's sends have a kind of their own; its name is asked of
    // the server once and then kept.
    std::optional<std::string> name = m_connection->AtomName(kind);
    return name ? TokenOfSendKind(*name) : std::nullopt;
}

// Sends must be answered on every path, even when they cannot be delivered, because the sender
// waits. Posts, notifications, show and activate requests have no answer, so those that don't fit
// are dropped silently.
void X11Backend::HandleWindowMessage(::Window window, Atom kind, std::optional<std::uint64_t> sender,
    const WireMessage& wire)
{
    const XAtoms& atoms = m_connection->atoms();
    HWND hwnd = HandleOf(window);
    bool ours = IsOurs(window);
    if (sender) {
        IncomingKey key { static_cast<::Window>(wire.reply_window), wire.serial, *sender };
        // A window that isn't ours and a name that cannot be resolved end the same way: the sender
        // is told at once that the send was not handled.
        std::optional<UINT> message = ours ? LocalMessage(wire) : std::nullopt;
        if (!message) {
            Reply(key, 0, false);
            return;
        }
        // The answer goes back from the receiving thread, through here.
        auto done = [this, key](LRESULT result) {
            // `done` is called with the result later, so it keeps its own copy of `key`. The work
            // is submitted to the display thread, where `m_incoming` and the connection are used.
            m_thread->Submit([this, key, result] {
                m_incoming.erase(key);
                Reply(key, result, true);
            });
        };
        std::shared_ptr<SentMessage> sent;
        if (*message == WM_COPYDATA) {
            XErrorTrap trap(m_connection->display());
            // For WM_COPYDATA, lParam is no pointer but the atom of a property on the sender's
            // reply window, where the record lies. A missing, oversized or malformed record leaves
            // `sent` null.
            auto data = m_connection->ReadBytes(key.reply_window, static_cast<Atom>(wire.lParam), atoms.copy_data,
                kMaxCopyDataProperty, true);
            trap.Failed();
            auto blob = data ? CopyDataBlob::Decode(*data) : std::nullopt;
            if (blob)
                sent = QueueCopyDataFromOutside(hwnd, wire.wParam, blob->kind, std::move(blob->bytes), done);
        } else {
            sent = QueueSendFromOutside(hwnd, *message, wire.wParam, wire.HostLParam(), done);
        }
        // The entry lets `HandleCancel` find the send while it waits. A null `sent` means that
        // nothing was queued and `done` will not answer, so the refusal goes out here.
        if (sent)
            m_incoming[key] = sent;
        else
            Reply(key, 0, false);
        return;
    }
    if (!ours)
        return;
    if (kind == atoms.post || kind == atoms.notify) {
        std::optional<UINT> message = LocalMessage(wire);
        if (!message)
            return;
        if (kind == atoms.post)
            PostFromOutside(hwnd, *message, wire.wParam, wire.HostLParam());
        else
            NotifyFromOutside(hwnd, *message, wire.wParam, wire.HostLParam());
    } else if (kind == atoms.show) {
        // A show request carries the ShowWindow command in the message field. It is run on the
        // window's own thread, as is the activation below.
        int command = static_cast<int>(wire.message);
        RunOnWindowThread(hwnd, [hwnd, command] { ShowWindow(hwnd, command); });
    } else if (kind == atoms.activate) {
        RunOnWindowThread(hwnd, [hwnd] { SetForegroundWindow(hwnd); });
    }
}

void X11Backend::HandleCancel(const WireCancel& cancel)
{
    // The sender gave up: a send not yet picked up is taken back.
    auto it = m_incoming.find(IncomingKey { static_cast<::Window>(cancel.reply_window), cancel.serial, cancel.token });
    // If the receiver has already started, the entry stays and `done` removes it later. No reply
    // is sent for a withdrawn send, as nobody waits for it any more.
    if (it != m_incoming.end() && WithdrawFromOutside(it->second))
        m_incoming.erase(it);
}

// A box understands only WM_COMMAND with one of its own answers. Other messages change nothing,
// but a send still gets its reply.
void X11Backend::HandleBoxMessage(Box& box, Atom kind, std::optional<std::uint64_t> sender, const WireMessage& wire)
{
    const XAtoms& atoms = m_connection->atoms();
    bool handled = false;
    if (kind == atoms.post || kind == atoms.notify || sender) {
        // A box answers WM_COMMAND with one of its buttons, as a click would.
        if (!wire.named && wire.message == WM_COMMAND) {
            // The low word names the button, so a wParam of 0x00010002 means answer 2. The upper
            // word is ignored.
            int answer = LOWORD(wire.wParam);
            std::vector<int> answers = MessageBoxPicture::Answers(box.type);
            if (std::find(answers.begin(), answers.end(), answer) != answers.end()) {
                AnswerBox(box, answer);
                handled = true;
            }
        }
    }
    // The reply says handled even for a message the box ignored, since the box did receive it; the
    // result of 1 or 0 tells whether it was answered.
    if (sender)
        Reply(IncomingKey { static_cast<::Window>(wire.reply_window), wire.serial, *sender }, handled ? 1 : 0, true);
}

void X11Backend::HandleButton(const XButtonEvent& event)
{
    if (event.button != Button1)
        return;
    bool pressed = event.type == ButtonPress;
    if (Box* box = BoxOf(event.window)) {
        // 0 stands for a point outside the buttons, which is why the release below tests `answer`
        // before comparing it.
        int answer = box->picture.AnswerAt(event.x, event.y);
        if (pressed) {
            box->pressed = answer;
        } else {
            // A button counts when released where it was pressed.
            if (answer && answer == box->pressed)
                AnswerBox(*box, answer);
            // Cleared on every release, so a press that was dragged off its button cannot be
            // completed by a later release.
            box->pressed = 0;
        }
        return;
    }
    if (!IsOurs(event.window))
        return;
    HWND hwnd = HandleOf(event.window);
    // An open message box takes its owner's input; so does disabling.
    bool owner_of_box = std::any_of(m_boxes.begin(), m_boxes.end(), [hwnd](const auto& box) { return box->owner == hwnd; });
    // The input is dropped, not kept for later: when the box closes or the window is enabled,
    // earlier clicks don't arrive.
    if (owner_of_box || (GetWindowLongW(hwnd, GWL_STYLE) & WS_DISABLED))
        return;
    // x goes in the low word and y in the high one: (10, 20) becomes 0x0014000A. A release after a
    // drag can lie outside the window, and an x of -1 then travels as 0xFFFF.
    LPARAM point = MAKELPARAM(static_cast<WORD>(event.x), static_cast<WORD>(event.y));
    PostMessageW(hwnd, pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP, pressed ? MK_LBUTTON : 0, point);
}

// Sends the result back with the serial and token of the send, by which the sender recognises it.
// Without a reply window or a connection there is nobody to tell, and the call does nothing.
void X11Backend::Reply(const IncomingKey& send, LRESULT result, bool handled)
{
    if (send.reply_window == None || m_connection->lost())
        return;
    WireReply reply;
    reply.serial = send.serial;
    reply.result = result;
    reply.handled = handled;
    reply.token = send.token;
    long values[5];
    reply.Encode(values);
    // The sender may have ended meanwhile: the error is caught and dropped.
    XErrorTrap trap(m_connection->display());
    SendWire(send.reply_window, m_connection->atoms().reply, values);
    trap.Failed();
}

void X11Backend::HandleReply(const XClientMessageEvent& event)
{
    long values[5];
    std::copy(event.data.l, event.data.l + 5, values);
    WireReply reply = WireReply::Decode(values);
    // An answer for a process that used this reply window before, and one
    // that comes after the sender gave up, find nothing.
    if (reply.token != m_token)
        return;
    // Only sends still waiting are in the map, so a second reply with the same serial is ignored.
    auto it = m_sends.find(reply.serial);
    if (it == m_sends.end())
        return;
    // FinishSend drops the map's entry; the send must outlive that.
    std::shared_ptr<ForeignSend> send = it->second;
    FinishSend(send, reply.handled, reply.result);
}

// Gives the send a serial, stores its data, watches the target and sends the message. The target
// is watched so that its DestroyNotify reaches `FailSendsTo`. Our own windows and boxes are left
// out of that, because XSelectInput would replace the events this connection has already selected
// on them. Every failure ends in `FinishSend`, so the waiting thread is always released.
void X11Backend::StartSend(const std::shared_ptr<ForeignSend>& send, const WireMessage& wire,
    const std::shared_ptr<std::vector<unsigned char>>& data)
{
    // The send may have been finished before its turn came; nothing has been sent then and nothing
    // needs undoing.
    if (send->done)
        return;
    if (m_connection->lost()) {
        FinishSend(send, false, 0);
        return;
    }
    ::Display* display = m_connection->display();
    const XAtoms& atoms = m_connection->atoms();
    send->serial = m_next_serial;
    // After 0x7FFFFFFF the count goes back to 1. It skips 0, which `FinishSend` takes to mean that
    // the send never went out, and stays clear of bit 31, which marks named messages.
    m_next_serial = m_next_serial >= WireMessage::kMaxSerial ? 1 : m_next_serial + 1;
    // Entered before anything is sent, because replies, failures and destroyed targets are all
    // matched through this map.
    m_sends[send->serial] = send;

    WireMessage message = wire;
    message.reply_window = static_cast<std::uint32_t>(m_reply_window);
    message.serial = send->serial;
    XErrorTrap trap(display);
    // A window without the terminal's class property is refused before any data is written for it.
    if (!m_directory->Describe(send->target)) {
        trap.Failed();
        FinishSend(send, false, 0);
        return;
    }
    if (data) {
        // Each send waiting at once has a property of its own.
        auto free_slot = std::find(m_data_slots.begin(), m_data_slots.end(), false);
        // Takes the first free slot, or the next number when none is free: with slots used, free,
        // used it is 1, with three used it is 3. The number is worked out before `push_back`,
        // which may invalidate the iterator.
        send->data_slot = static_cast<int>(free_slot - m_data_slots.begin());
        if (free_slot == m_data_slots.end())
            m_data_slots.push_back(true);
        else
            *free_slot = true;
        send->data_property = m_connection->Intern("_W32_COPYDATA_" + std::to_string(send->data_slot));
        // Written before the message goes out, since the receiver reads the property as soon as
        // the message arrives.
        m_connection->WriteBytes(m_reply_window, send->data_property, atoms.copy_data, *data);
        // Replaces the caller's lParam, which means nothing to another process, with the atom of
        // the property.
        message.lParam = static_cast<DWORD>(send->data_property);
    }
    // A window of another program tells us when it goes.
    if (!IsOurs(send->target) && !BoxOf(send->target))
        XSelectInput(display, send->target, StructureNotifyMask);
    long values[5];
    message.Encode(values);
    SendWire(send->target, m_send_kind, values);
    // A target that went away during these requests causes an X error, and the send fails now
    // instead of waiting for an answer that cannot come.
    if (trap.Failed())
        FinishSend(send, false, 0);
}

// The single end of every send, whether answered, refused, failed or given up. Only the first call
// counts: later ones see `done` and leave the result alone. A send that never got a serial has no
// entry in the map, and erasing it does nothing.
void X11Backend::FinishSend(const std::shared_ptr<ForeignSend>& send, bool answered, LRESULT result)
{
    if (send->done)
        return;
    m_sends.erase(send->serial);
    // The property goes before its slot is marked free, so the next send that takes the slot
    // starts with none of the old data. The slot is freed even when the connection is lost.
    if (send->data_slot >= 0) {
        if (!m_connection->lost())
            XDeleteProperty(m_connection->display(), m_reply_window, send->data_property);
        m_data_slots[static_cast<std::size_t>(send->data_slot)] = false;
        send->data_slot = -1;
    }
    // An answered send is over on both sides and needs no cancel. With serial 0 the receiver never
    // heard of it.
    if (!answered && send->serial != 0 && !m_connection->lost()) {
        // Given up or failed: the receiver takes the send back if it has
        // not started on it.
        WireCancel cancel;
        cancel.reply_window = static_cast<std::uint32_t>(m_reply_window);
        cancel.serial = send->serial;
        cancel.token = m_token;
        long values[5];
        cancel.Encode(values);
        XErrorTrap trap(m_connection->display());
        SendWire(send->target, m_connection->atoms().cancel, values);
        trap.Failed();
    }
    send->result = result;
    send->answered = answered;
    // Set once the result is in place, and the waiter is woken after that, so it finds a complete
    // answer when it looks.
    send->done = true;
    // The queue is held weakly: if the waiting thread has ended, there is nothing to wake.
    if (auto queue = send->waiter.lock())
        queue->Wake();
}

void X11Backend::FailSendsTo(::Window window)
{
    // Collected first, because `FinishSend` erases from `m_sends` and would invalidate the
    // iterator of a loop over it.
    std::vector<std::shared_ptr<ForeignSend>> failed;
    for (const auto& [serial, send] : m_sends) {
        if (send->target == window)
            failed.push_back(send);
    }
    for (const auto& send : failed)
        FinishSend(send, false, 0);
}

void X11Backend::HandleStackingChange(::Window window, bool override_redirect)
{
    // Override-redirect windows are other top-most windows, menus and our
    // own top-most ones: those are not fought over.
    if (override_redirect || IsOurs(window))
        return;
    // Raising our windows causes further notifications; these stop at the test above, so the raise
    // does not set off another one. Boxes are left where they are, so another program's window may
    // cover them.
    KeepOrderOnTop(false);
}

// Each raise puts a window above all others, so the order of the two loops is the stacking order:
// boxes first, then top-most windows over them. `boxes` tells whether the boxes are raised as
// well.
void X11Backend::KeepOrderOnTop(bool boxes)
{
    if (m_connection->lost())
        return;
    ::Display* display = m_connection->display();
    // Open boxes above their owners (other programs may still come above
    // them), top-most windows above everything.
    for (const auto& box : m_boxes) {
        // A box that has been answered may still be listed, but no longer has a window.
        if (boxes && box->window)
            XRaiseWindow(display, box->window->window());
    }
    for (const auto& [window, state] : m_windows) {
        // Hidden windows are left alone; their place in the stack doesn't show.
        if (state->topmost() && state->visible())
            XRaiseWindow(display, window);
    }
}

// Finds the open box that shows in `window`, or null. An answered box is no longer found, so late
// clicks and messages for it don't count as a second answer.
X11Backend::Box* X11Backend::BoxOf(::Window window)
{
    for (const auto& box : m_boxes) {
        if (box->window && box->window->window() == window)
            return box.get();
    }
    return nullptr;
}

void X11Backend::AnswerBox(Box& box, int answer)
{
    // Taken out first, so that nothing of `box` is read once the answer has been handed over.
    int id = box.id;
    // The box goes at once, even while its owner's thread is busy; the
    // answer wakes the modal loop.
    box.window.reset();
    MessageBoxPolicy::Answer(id, answer);
}

}

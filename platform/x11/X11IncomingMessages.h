#pragma once

#include "platform/window/SentMessage.h"
#include "platform/x11/RefusedMessages.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ce {

class DisplayThread;
class X11MessageBoxes;
class X11Windows;
class XConnection;
struct WireCancel;
struct WireMessage;

// What other programs post, send and ask of this process's windows and
// message boxes, arriving as client messages: queued for the threads that
// own the windows, marked as coming from outside, and sends answered from
// the thread that handled them, the moment their window procedure has.
// Display thread, except the answers.
class X11IncomingMessages {
public:
    X11IncomingMessages(XConnection& connection, DisplayThread& thread, X11Windows& windows, X11MessageBoxes& boxes);

    void Handle(const XClientMessageEvent& event);
    // A client message of another format than the 32-bit one the
    // terminal's programs speak.
    void RefuseFormat(const XClientMessageEvent& event);

private:
    // A send from another process being handled here.
    struct SendKey {
        ::Window reply_window { None };
        std::uint32_t serial { 0 };
        std::uint64_t token { 0 };
        auto operator<=>(const SendKey&) const = default;
    };

    // The token of a send's sender, named by the kind of its client
    // message; none for other kinds.
    std::optional<std::uint64_t> SenderOf(Atom kind);
    enum class Answer { kHandled, kRefused, kRefusedHung };

    void HandleSend(const XClientMessageEvent& event, const SendKey& key, const WireMessage& wire);
    void HandleCancel(const WireCancel& cancel);
    // Any thread.
    void Reply(const SendKey& send, LRESULT result, Answer answer);
    void Refuse(const std::string& reason, const XClientMessageEvent& event, const WireMessage& wire);
    // The senders that were told a window's thread is hung are told again
    // once it looks for messages.
    void TellWhenItLooks(HWND hwnd, const SendKey& key);

    XConnection& m_connection;
    DisplayThread& m_thread;
    X11Windows& m_windows;
    X11MessageBoxes& m_boxes;
    // Sends from other processes being handled here: the display thread
    // adds them, the thread that answers one takes it out.
    std::mutex m_mutex;
    std::map<SendKey, std::shared_ptr<SentMessage>> m_incoming;
    // Per hung window, the senders to tell (a few: a sender not told
    // tries again once its time-out has passed).
    std::map<HWND, std::vector<SendKey>> m_waiting_for_look;
    static constexpr std::size_t kToldPerWindow = 16;
    RefusedMessages m_refused;
};

}

#pragma once

#include "platform/window/WindowTypes.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ce {

class PixelFormat;
class WindowDirectory;
class X11MessageBoxes;
class X11Windows;
class XConnection;
struct ForeignSend;
struct WireMessage;
struct WireReply;

// This process's sends to windows of other processes, from the moment they
// leave until they are answered, refused, given up or their window goes.
// Replies come to a hidden reply window of this process; a WM_COPYDATA
// record waits in a property of it until the receiver has read it. Made on
// the thread that opens the display; everything else runs on the display
// thread.
class X11Sends {
public:
    X11Sends(XConnection& connection, const PixelFormat& format, WindowDirectory& directory, X11Windows& windows,
        X11MessageBoxes& boxes);
    ~X11Sends();
    X11Sends(const X11Sends&) = delete;
    X11Sends& operator=(const X11Sends&) = delete;

    ::Window reply_window() const { return m_reply_window; }

    void Start(const std::shared_ptr<ForeignSend>& send, const WireMessage& wire,
        const std::shared_ptr<std::vector<unsigned char>>& data);
    // Answered or not: a send that was not answered is cancelled at the
    // receiver.
    void Finish(const std::shared_ptr<ForeignSend>& send, bool answered, LRESULT result);
    // The sender waited its whole time-out: the window counts as hung, and
    // further sends to it fail at once for as long again, unless it answers
    // the send given up meanwhile, or refuses it as a window that was only
    // busy. A program that stays hung thus never
    // holds a sender for longer than the time-out at a stretch.
    void GiveUp(const std::shared_ptr<ForeignSend>& send, DWORD waited_ms);
    // The window went: its sends fail at once.
    void FailTo(::Window window);
    void HandleReply(const WireReply& reply);

private:
    XConnection& m_connection;
    WindowDirectory& m_directory;
    X11Windows& m_windows;
    X11MessageBoxes& m_boxes;
    // What makes this process's sends its own (see SendKindName): the kind
    // of its sends names it, and replies and cancels carry it.
    std::uint64_t m_token { 0 };
    Atom m_send_kind { None };
    ::Window m_reply_window { None };

    std::map<std::uint32_t, std::shared_ptr<ForeignSend>> m_sends;
    std::uint32_t m_next_serial { 1 };
    std::vector<bool> m_data_slots;

    // Windows that let a send time out: the send's serial, and until when
    // (device time) further sends fail at once.
    struct HungMark {
        std::uint32_t serial { 0 };
        std::uint64_t until { 0 };
    };
    std::map<::Window, HungMark> m_hung;
};

}

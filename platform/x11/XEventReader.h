#pragma once

#include "platform/core/WakeEvent.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace ce {

// The events of one connection, read from the socket a piece at a time:
// the library behind Xlib reads the socket again only once the events of
// the last read have all been taken, so a program that floods this one
// with events finds them waiting in the server, not in this process's
// memory, and each of them is turned away or queued before more are read.
// Errors of requests that have no reply arrive among the events; they are
// recorded for the error traps and not handed on.
//
// Replies to requests made without waiting (through XCB) are handed to
// the callback given with them, in the order the requests were made.
//
// Only the display thread handles events and replies. Other threads may
// make requests on the connection; a library call of theirs may move
// events and replies from the socket into the library's queue, where a
// poll on the socket no longer sees them, so each calls OtherThreadTalked
// afterwards: what was moved goes into the reader's own queue, in order,
// and a reader about to sleep is woken. Nothing moved, nobody is woken.
class XEventReader {
public:
    using ReplyHandler = std::function<void(void* reply, xcb_generic_error_t* error)>;

    // Must be made right after the display was opened: from then on XCB,
    // not Xlib, holds the connection's events.
    explicit XEventReader(::Display* display);
    ~XEventReader();
    XEventReader(const XEventReader&) = delete;
    XEventReader& operator=(const XEventReader&) = delete;

    xcb_connection_t* xcb() const { return m_xcb; }

    // The next event, in Xlib's form, after handing out the replies that
    // came before it; false when there is nothing more without reading the
    // socket again and nothing came on it. Events Xlib has no use for here
    // are skipped. Its serial is the last request the server had taken
    // when it made the event, in the 32 bits XCB counts.
    bool Next(XEvent& event);
    // Calls `handler` on the display thread with the reply to `sequence`
    // (an XCB request made with a reply), or with its error. The reply and
    // the error belong to the reader and are freed after the call.
    void AwaitReply(unsigned int sequence, ReplyHandler handler);
    // The first event of `type` for `window` among those read already,
    // taken out of the queue: what Xlib's XCheckTypedWindowEvent does,
    // without reading the socket. Display thread.
    bool TakeQueued(int type, ::Window window, XEvent& event);

    // After a sync: whatever the library read meanwhile is taken into the
    // reader's own queue, so that the errors among it reach the traps now.
    void CollectQueued();

    // The connection broke.
    bool Broken() const;

    // The handshake before the display thread sleeps: true when something
    // came in meanwhile and it must not. `wake` is what wakes it.
    void WakeThrough(WakeEvent* wake) { m_wake = wake; }
    void BeginSleep();
    bool HasWaiting();
    void EndSleep();

    // Any thread, after a call of its own on the connection.
    void OtherThreadTalked();

    // The full serial of a request as Xlib counts them, from the 32 bits
    // XCB gives (the display's lock held, or on its only thread).
    static unsigned long WidenSerial(::Display* display, std::uint32_t sequence);

private:
    struct AwaitedReply {
        unsigned int sequence { 0 };
        ReplyHandler handler;
        // Taken from the library already, by another thread's call.
        bool came { false };
        void* reply { nullptr };
        xcb_generic_error_t* error { nullptr };
    };

    // Takes the next raw event: our own queue first, then the library's,
    // reading the socket once when both are empty.
    void* NextRaw();
    // Hands out the first awaited reply if it has come; false if not.
    bool DeliverReply();
    // Lock held: takes the first awaited reply from the library if it came.
    bool TakeReply(AwaitedReply& awaited);
    // Lock held: moves what the library has queued into our own queue.
    bool MoveQueued();
    void RecordError(const xcb_generic_error_t& error);

    ::Display* m_display { nullptr };
    xcb_connection_t* m_xcb { nullptr };
    // The order in which events and replies leave the library: the display
    // thread and the others take them under this lock.
    std::mutex m_mutex;
    // Events taken out of the library's queue, still to be handed out (raw
    // XCB events, freed once converted).
    std::deque<void*> m_collected;
    std::deque<AwaitedReply> m_replies;
    std::atomic<bool> m_sleeping { false };
    std::atomic<WakeEvent*> m_wake { nullptr };
};

}

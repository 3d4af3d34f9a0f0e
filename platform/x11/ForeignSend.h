#pragma once

#include "platform/window/WindowTypes.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace ce {

class MessageQueue;

// A send of this process to a window of another one, from the moment it
// leaves until its reply comes, the window goes or the sender gives up.
// The display thread completes it, or the sending thread does; the
// sending thread waits on its own message queue, which completing wakes.
struct ForeignSend {
    std::uint32_t serial { 0 };
    ::Window target { None };
    // Where its reply comes to, and the token that tells it ours.
    ::Window reply_window { None };
    std::uint64_t token { 0 };
    // The property of the reply window that holds a WM_COPYDATA record.
    Atom data_property { None };
    int data_slot { -1 };
    std::weak_ptr<MessageQueue> waiter;

    std::atomic<bool> done { false };
    std::atomic<bool> answered { false };
    // Not sent, or refused: the window's thread is hung.
    std::atomic<bool> hung { false };
    std::atomic<LRESULT> result { 0 };

    // Once given up: what the receiver said of the window's thread.
    enum Verdict { kNoVerdict, kAlive, kHung };
    std::atomic<int> verdict { kNoVerdict };
    std::uint64_t given_up_at { 0 };
    DWORD waited_ms { 0 };
};

}

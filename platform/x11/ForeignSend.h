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
// The display thread completes it; the sending thread waits on its own
// message queue, which completing wakes.
struct ForeignSend {
    std::uint32_t serial { 0 };
    ::Window target { None };
    // The property of the reply window that holds a WM_COPYDATA record.
    Atom data_property { None };
    int data_slot { -1 };
    std::weak_ptr<MessageQueue> waiter;

    std::atomic<bool> done { false };
    std::atomic<bool> answered { false };
    // Not sent: the window let an earlier send time out and has not shown
    // life since.
    std::atomic<bool> hung { false };
    std::atomic<LRESULT> result { 0 };
};

}

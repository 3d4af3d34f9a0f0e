#pragma once

#include "platform/window/MessageSource.h"
#include "platform/window/WindowTypes.h"

#include <atomic>
#include <functional>
#include <memory>

namespace ce {

class MessageQueue;

// A message sent to a window of another thread: it waits in the receiver's
// queue until the receiver retrieves messages, and its result travels back
// through this record. A notification has no sender waiting.
struct SentMessage {
    HWND hwnd { nullptr };
    UINT message { 0 };
    WPARAM wParam { 0 };
    LPARAM lParam { 0 };
    MessageSource source { MessageSource::ThisProcess };
    bool notify { false };
    // Counted against the receiving queue's quota (it came from outside);
    // kept by that queue, under its lock.
    bool counted { false };

    std::weak_ptr<MessageQueue> sender;
    // Told the result when the send completes, on the receiver's thread; a
    // display backend answers another process from here.
    std::function<void(LRESULT)> on_complete;
    // Work that must run on the receiver's thread (a request from another
    // process to show or activate one of its windows); no procedure is
    // called.
    std::function<void()> task;
    // What lParam points into for the length of the call (a copied
    // WM_COPYDATA record and its bytes).
    std::shared_ptr<const void> payload;
    std::atomic<bool> picked_up { false };
    std::atomic<bool> done { false };
    std::atomic<LRESULT> result { 0 };

    // Stores the result, tells on_complete and wakes the sender.
    void Complete(LRESULT value);
};

}

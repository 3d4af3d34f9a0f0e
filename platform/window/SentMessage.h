#pragma once

#include "platform/window/MessageSource.h"
#include "platform/window/WindowTypes.h"

#include <atomic>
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

    std::weak_ptr<MessageQueue> sender;
    std::atomic<bool> picked_up { false };
    std::atomic<bool> done { false };
    std::atomic<LRESULT> result { 0 };

    // Stores the result and wakes the sender.
    void Complete(LRESULT value);
};

}

// Client messages of any values, as another program can send them: the
// five values decode as a message, a reply or a cancel, each of which
// travels again as the same; a send's kind names a token only in the one
// form this process would write it.
//
// Input: five 64-bit values (what Xlib hands over in C longs), then the
// name of the message's kind.

#include "platform/x11/WireMessage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

template <typename Wire>
Wire Again(const Wire& wire)
{
    long values[5] {};
    wire.Encode(values);
    return Wire::Decode(values);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    long values[5] {};
    std::size_t taken = std::min(size, sizeof values);
    std::memcpy(values, data, taken);

    ce::WireMessage message = ce::WireMessage::Decode(values);
    ce::WireMessage message_again = Again(message);
    if (message_again.message != message.message || message_again.named != message.named
        || message_again.wParam != message.wParam || message_again.lParam != message.lParam
        || message_again.reply_window != message.reply_window || message_again.serial != message.serial
        || message.serial > ce::WireMessage::kMaxSerial)
        std::abort();
    if (message.HostLParam() != static_cast<std::int32_t>(message.lParam))
        std::abort();

    ce::WireReply reply = ce::WireReply::Decode(values);
    ce::WireReply reply_again = Again(reply);
    if (reply_again.serial != reply.serial || reply_again.result != reply.result || reply_again.handled != reply.handled
        || reply_again.token != reply.token || reply.result != static_cast<std::int32_t>(reply.result))
        std::abort();

    ce::WireCancel cancel = ce::WireCancel::Decode(values);
    ce::WireCancel cancel_again = Again(cancel);
    if (cancel_again.reply_window != cancel.reply_window || cancel_again.serial != cancel.serial
        || cancel_again.token != cancel.token)
        std::abort();

    std::string_view kind(reinterpret_cast<const char*>(data) + taken, size - taken);
    if (auto token = ce::TokenOfSendKind(kind)) {
        if (ce::SendKindName(*token) != kind)
            std::abort();
    }
    return 0;
}

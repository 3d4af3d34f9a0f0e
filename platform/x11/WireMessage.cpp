/*
 * Packs messages, replies and cancels into the five longs of an X client message and unpacks them,
 * and does the same for copy-data records as bytes. Each Decode reads the slots in the order its
 * Encode filled them, so the two must change together. A 64-bit token takes two slots in replies
 * and cancels; a send has no slot left, so SendKindName spells its token into the name of the
 * message kind and TokenOfSendKind reads it back.
 */
#include "platform/x11/WireMessage.h"

#include <random>

namespace ce {

namespace {

constexpr std::uint32_t kNamedFlag = 0x80000000u;
// How a reply ends: any other value is taken as a plain refusal.
constexpr long kRefused = 0;
constexpr long kHandled = 1;
constexpr long kRefusedHung = 2;
constexpr std::string_view kSendKindPrefix = "_W32_SEND ";

// A client message holds each value in a C long, of which only the low 32
// bits travel.
std::uint32_t Word(long value)
{
    // Sign extension on a 64-bit host is cut off here: a long of -1 becomes 0xFFFFFFFF.
    return static_cast<std::uint32_t>(static_cast<unsigned long>(value) & 0xFFFFFFFFUL);
}

void PutWord(std::vector<unsigned char>& out, std::uint32_t value)
{
    // Low byte first whatever the host's own order: 0x01020304 goes out as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

std::uint32_t GetWord(const std::vector<unsigned char>& data, std::size_t offset)
{
    std::uint32_t value = 0;
    // Starts at the highest byte, the last of the four. The caller must have checked that offset +
    // 3 lies within the data.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | data[offset + static_cast<std::size_t>(i)];
    return value;
}

long LowHalf(std::uint64_t value)
{
    return static_cast<long>(static_cast<std::uint32_t>(value));
}

long HighHalf(std::uint64_t value)
{
    return static_cast<long>(static_cast<std::uint32_t>(value >> 32));
}

std::uint64_t Joined(long low, long high)
{
    // Both halves go through Word: a low half of 0x80000000 that arrived sign-extended would
    // otherwise overwrite the high half with ones.
    return (static_cast<std::uint64_t>(Word(high)) << 32) | Word(low);
}

}

std::uint64_t NewSendToken()
{
    std::random_device random;
    return (static_cast<std::uint64_t>(random()) << 32) | random();
}

std::string SendKindName(std::uint64_t token)
{
    static const char digits[] = "0123456789abcdef";
    std::string name(kSendKindPrefix);
    // Highest digit first and padded to 16 digits, so 0x1f becomes fourteen zeros and "1f".
    // TokenOfSendKind relies on that fixed length.
    for (int shift = 60; shift >= 0; shift -= 4)
        name.push_back(digits[(token >> shift) & 0xF]);
    return name;
}

std::optional<std::uint64_t> TokenOfSendKind(std::string_view kind_name)
{
    if (kind_name.size() != kSendKindPrefix.size() + 16
        || kind_name.substr(0, kSendKindPrefix.size()) != kSendKindPrefix)
        return std::nullopt;
    std::uint64_t token = 0;
    for (char c : kind_name.substr(kSendKindPrefix.size())) {
        // Upper-case digits are refused, so each token has exactly one accepted spelling.
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        token = (token << 4) | static_cast<std::uint64_t>(digit);
    }
    return token;
}

void WireMessage::Encode(long (&values)[5]) const
{
    values[0] = static_cast<long>(message);
    values[1] = static_cast<long>(wParam);
    values[2] = static_cast<long>(lParam);
    values[3] = static_cast<long>(reply_window);
    // The serial has the low 31 bits and the flag the top one: serial 5 of a named message travels
    // as 0x80000005. A serial above kMaxSerial would lose its top bit.
    values[4] = static_cast<long>((serial & kMaxSerial) | (named ? kNamedFlag : 0u));
}

WireMessage WireMessage::Decode(const long (&values)[5])
{
    WireMessage wire;
    wire.message = Word(values[0]);
    wire.wParam = Word(values[1]);
    wire.lParam = Word(values[2]);
    wire.reply_window = Word(values[3]);
    wire.serial = Word(values[4]) & kMaxSerial;
    wire.named = (Word(values[4]) & kNamedFlag) != 0;
    return wire;
}

void WireReply::Encode(long (&values)[5]) const
{
    values[0] = static_cast<long>(serial);
    values[1] = static_cast<long>(static_cast<std::uint32_t>(result));
    // Handled wins if both flags are set; hung is only told of a refusal.
    values[2] = handled ? kHandled : hung ? kRefusedHung : kRefused;
    values[3] = LowHalf(token);
    values[4] = HighHalf(token);
}

WireReply WireReply::Decode(const long (&values)[5])
{
    WireReply reply;
    reply.serial = Word(values[0]);
    // Widened through a signed 32-bit value, so that a result of -1, sent as 0xFFFFFFFF, does not
    // arrive as 4294967295.
    reply.result = static_cast<LRESULT>(static_cast<std::int32_t>(Word(values[1])));
    reply.handled = Word(values[2]) == kHandled;
    reply.hung = Word(values[2]) == kRefusedHung;
    reply.token = Joined(values[3], values[4]);
    return reply;
}

void WireCancel::Encode(long (&values)[5]) const
{
    values[0] = static_cast<long>(reply_window);
    values[1] = static_cast<long>(serial);
    values[2] = LowHalf(token);
    values[3] = HighHalf(token);
    // The spare slot is cleared so that no leftover stack value is sent.
    values[4] = 0;
}

WireCancel WireCancel::Decode(const long (&values)[5])
{
    WireCancel cancel;
    cancel.reply_window = Word(values[0]);
    cancel.serial = Word(values[1]);
    cancel.token = Joined(values[2], values[3]);
    return cancel;
}

std::vector<unsigned char> CopyDataBlob::Encode() const
{
    std::vector<unsigned char> out;
    out.reserve(8 + bytes.size());
    PutWord(out, kind);
    PutWord(out, static_cast<std::uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::optional<CopyDataBlob> CopyDataBlob::Decode(const std::vector<unsigned char>& data)
{
    if (data.size() < 8)
        return std::nullopt;
    std::uint32_t length = GetWord(data, 4);
    // The size check above keeps this subtraction from wrapping. Ten bytes of data need a length
    // word of exactly 2; a shorter or longer claim is refused.
    if (length != data.size() - 8)
        return std::nullopt;
    CopyDataBlob blob;
    blob.kind = GetWord(data, 0);
    blob.bytes.assign(data.begin() + 8, data.end());
    return blob;
}

}

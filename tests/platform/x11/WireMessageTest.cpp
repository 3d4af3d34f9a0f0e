/*
 * Checks that messages, replies, cancels and copied data come back unchanged after Encode and
 * Decode. The first three travel as five longs, and between the two calls the tests cut each long
 * to its low 32 bits; a 64-bit token can therefore survive only when it is split over two of them.
 * Send kinds carry the token in a name instead, and copied data is a byte record that Decode must
 * refuse when its length is wrong.
 */
#include "platform/x11/WireMessage.h"
#include "platform/window/WindowTypes.h"

#include <gtest/gtest.h>

namespace {

using ce::CopyDataBlob;
using ce::WireCancel;
using ce::WireMessage;
using ce::WireReply;

TEST(WireMessage, KeepsEveryValueAsTheDevicesThirtyTwoBitWords)
{
    struct Case {
        UINT message;
        bool named;
        DWORD wParam;
        DWORD lParam;
        LPARAM host_lparam;
    };
    // The device's 32-bit lParam is sign-extended for the host: 0xFFFFFFFF becomes -1 and
    // 0x80000000 becomes -2147483648, while 0x7FFFFFFF stays positive.
    const Case cases[] = {
        { 1324, false, 106, 0, 0 },
        { 1324, false, 0xFFFFFFFF, 0xFFFFFFFF, -1 },
        { 0x1F3, true, 0, 0x80000000, -2147483648LL },
        { WM_COPYDATA, false, 0x00200004, 0x7FFFFFFF, 0x7FFFFFFF },
    };
    for (const Case& c : cases) {
        WireMessage wire;
        wire.message = c.message;
        wire.named = c.named;
        wire.wParam = c.wParam;
        wire.lParam = c.lParam;
        wire.reply_window = 0x00400001;
        wire.serial = WireMessage::kMaxSerial;
        long values[5];
        wire.Encode(values);
        // Only the low 32 bits of each long cross the server.
        for (long& value : values)
            value = static_cast<long>(static_cast<std::uint32_t>(value));
        WireMessage back = WireMessage::Decode(values);
        EXPECT_EQ(back.message, c.message);
        EXPECT_EQ(back.named, c.named);
        EXPECT_EQ(back.wParam, c.wParam);
        EXPECT_EQ(back.HostLParam(), c.host_lparam);
        EXPECT_EQ(back.reply_window, 0x00400001u);
        EXPECT_EQ(back.serial, WireMessage::kMaxSerial);
    }
}

// Only the low 32 bits of each long cross the server.
void CrossServer(long (&values)[5])
{
    // Where a long has 64 bits this clears the upper half instead of extending the sign: -5
    // arrives as 0xFFFFFFFB, or 4294967291, and Decode has to turn it back into -5.
    for (long& value : values)
        value = static_cast<long>(static_cast<std::uint32_t>(value));
}

TEST(WireMessage, RepliesCarrySignedResultsAndTheirSendersWholeToken)
{
    // The two halves of the token differ, so a lost or swapped half would show.
    WireReply reply { 7, -5, true, 0xFEDCBA9876543210ull };
    long values[5];
    reply.Encode(values);
    CrossServer(values);
    WireReply back = WireReply::Decode(values);
    EXPECT_EQ(back.serial, 7u);
    EXPECT_EQ(back.result, -5);
    EXPECT_TRUE(back.handled);
    EXPECT_EQ(back.token, 0xFEDCBA9876543210ull);
}

TEST(WireMessage, CancelsNameTheSendByWindowSerialAndToken)
{
    WireCancel cancel { 0x00400001, WireMessage::kMaxSerial, 0x8000000000000001ull };
    long values[5];
    cancel.Encode(values);
    CrossServer(values);
    WireCancel back = WireCancel::Decode(values);
    EXPECT_EQ(back.reply_window, 0x00400001u);
    EXPECT_EQ(back.serial, WireMessage::kMaxSerial);
    EXPECT_EQ(back.token, 0x8000000000000001ull);
}

TEST(WireMessage, TheKindOfASendNamesItsSendersToken)
{
    for (std::uint64_t token : { 0x0ull, 0x1ull, 0x0123456789ABCDEFull, ~0ull }) {
        std::string name = ce::SendKindName(token);
        EXPECT_EQ(ce::TokenOfSendKind(name), token) << name;
    }
    EXPECT_EQ(ce::SendKindName(0x0123456789ABCDEFull), "_W32_SEND 0123456789abcdef");
    // A name counts only with the exact prefix and sixteen lower-case hex digits: fifteen,
    // seventeen, upper case and the letter g are refused.
    for (const char* other : { "_W32_SEND", "_W32_POST", "_W32_SEND 0123456789abcde", "_W32_SEND 0123456789abcdef0",
             "_W32_SEND 0123456789ABCDEF", "_W32_SEND 0123456789abcdeg", "_W32_REPLY 0123456789abcdef" })
        EXPECT_FALSE(ce::TokenOfSendKind(other)) << other;
}

TEST(CopyDataBlob, TravelsWithItsKindAndBytes)
{
    CopyDataBlob blob { 9991, { 0x00, 0x00, 0xA1, 0xC2, 0xFF } };
    auto encoded = blob.Encode();
    // Five payload bytes and eight that the record adds make 13. The payload starts with zeros, so
    // treating it as zero-ended text would lose it.
    ASSERT_EQ(encoded.size(), 13u);
    auto decoded = CopyDataBlob::Decode(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->kind, 9991u);
    EXPECT_EQ(decoded->bytes, blob.bytes);
}

TEST(CopyDataBlob, RefusesARecordWhoseLengthDisagreesWithItsBytes)
{
    auto encoded = CopyDataBlob { 9006, { 1, 2, 3 } }.Encode();
    // In turn: no bytes at all, fewer than the eight a record adds to its payload, the last byte
    // missing, and one byte too many.
    std::vector<std::vector<unsigned char>> damaged = {
        {},
        { 1, 2, 3 },
        std::vector<unsigned char>(encoded.begin(), encoded.end() - 1),
        [&] {
            auto longer = encoded;
            longer.push_back(4);
            return longer;
        }(),
    };
    for (const auto& data : damaged)
        EXPECT_FALSE(CopyDataBlob::Decode(data)) << data.size() << " bytes";
    EXPECT_TRUE(CopyDataBlob::Decode(CopyDataBlob { 1, {} }.Encode())) << "an empty record is fine";
}

}

#pragma once

#include "platform/core/Win32Types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ce {

// A window message as it travels between the programs of the terminal: the
// five 32-bit values of an X client message. Only integers cross: wParam
// and lParam as the device's 32-bit words (lParam signed), never a pointer.
// A registered message travels as the atom of its name, since each process
// numbers registered messages on its own.
struct WireMessage {
    UINT message { 0 };
    bool named { false };
    DWORD wParam { 0 };
    DWORD lParam { 0 };
    // Sends: the sender's reply window and its number for this send. The
    // sender's token travels in the kind of the client message (see
    // SendKindName), since the five values are taken.
    std::uint32_t reply_window { 0 };
    std::uint32_t serial { 0 };

    static constexpr std::uint32_t kMaxSerial = 0x7FFFFFFF;

    void Encode(long (&values)[5]) const;
    static WireMessage Decode(const long (&values)[5]);

    // lParam as this host's LPARAM: sign-extended, as a 32-bit LONG was.
    LPARAM HostLParam() const { return static_cast<LPARAM>(static_cast<std::int32_t>(lParam)); }
};

// A send is known by its reply window, its serial and its sender's token.
// The token, drawn at random when a process joins the display, tells apart
// two processes that used the same reply window one after the other (the
// server hands a new program the window ids of one that ended) and that
// both number their sends from 1: a late answer for the process that ended
// never passes for an answer to the new one.
std::string SendKindName(std::uint64_t token);
// A new token, drawn from the system's random source: never the same for
// two senders of one display, whenever they ran.
std::uint64_t NewSendToken();
// The token named by the kind of a send; none for other kinds.
std::optional<std::uint64_t> TokenOfSendKind(std::string_view kind_name);

// The answer to a send, or its refusal; a refusal may say that the
// window's thread is hung (the answer to a cancel, or to a send given up
// before).
struct WireReply {
    std::uint32_t serial { 0 };
    LRESULT result { 0 };
    bool handled { false };
    std::uint64_t token { 0 };
    bool hung { false };

    void Encode(long (&values)[5]) const;
    static WireReply Decode(const long (&values)[5]);
};

// A sender gives up: the receiver takes the send back if it has not started
// on it.
struct WireCancel {
    std::uint32_t reply_window { 0 };
    std::uint32_t serial { 0 };
    std::uint64_t token { 0 };

    void Encode(long (&values)[5]) const;
    static WireCancel Decode(const long (&values)[5]);
};

// A WM_COPYDATA record as it lies in a property of the sender's reply
// window: the kind and the length as 32-bit little-endian words, then the
// bytes.
struct CopyDataBlob {
    DWORD kind { 0 };
    std::vector<BYTE> bytes;

    // A larger record is refused rather than pushed through the server.
    static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;
    static constexpr std::size_t kMaxSize = 8 + kMaxBytes;

    std::vector<unsigned char> Encode() const;
    // Refuses a blob whose length word disagrees with the bytes present.
    static std::optional<CopyDataBlob> Decode(const std::vector<unsigned char>& data);
};

}

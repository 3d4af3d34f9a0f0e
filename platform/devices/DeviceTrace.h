#pragma once

#include "platform/core/WideString.h"

#include <string>
#include <string_view>

namespace ce {

// The device trace, ROOT/.device/trace.jsonl: every request a simulated
// device receives is appended as one JSON object a line, so that tests and
// the tools of the terminal can see what the launcher asked of the hardware.
// Lines of several processes interleave whole: each is one append.
class DeviceTrace {
public:
    // One line under construction: {"time":...,"pid":...,"device":...,
    // "request":..., then the fields added, in order}.
    class Entry {
    public:
        Entry(std::string_view device, std::string_view request);

        Entry& Number(std::string_view name, long long value);
        Entry& Hex(std::string_view name, unsigned long value);
        Entry& Bytes(std::string_view name, const void* data, std::size_t size);
        Entry& Text(std::string_view name, std::string_view value);
        // "ok":true, or "ok":false with "error" and the Win32 code.
        Entry& Result(bool ok, unsigned long error);

        void Write();

    private:
        void Key(std::string_view name);

        std::string m_line;
    };

    static std::string HostPath();

    // Records the opening of a driver that needs only the device root:
    // false, with `error` set, when no root is set.
    static bool OpenRequest(std::string_view device, DWORD access, DWORD& error);

    static constexpr std::string_view kFileName = "trace.jsonl";
};

}

/*
 * Builds one JSON object per device request as text and appends it to the trace file under the
 * device root. The Entry constructor opens the object, the field methods append to the same string
 * and return the entry for chaining, and Write closes the object and stores it. An entry is
 * therefore written once, after its last field.
 */
#include "platform/devices/DeviceTrace.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/HostIo.h"
#include "platform/core/LastError.h"
#include "platform/core/UniqueFd.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ce {

namespace {

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

}

DeviceTrace::Entry::Entry(std::string_view device, std::string_view request)
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    m_line = "{\"time\":" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    m_line += ",\"pid\":" + std::to_string(::getpid());
    Text("device", device);
    Text("request", request);
}

// The comma can always come first, because the constructor has already put "time" into the object.
void DeviceTrace::Entry::Key(std::string_view name)
{
    m_line += ',';
    AppendQuoted(m_line, name);
    m_line += ':';
}

DeviceTrace::Entry& DeviceTrace::Entry::Number(std::string_view name, long long value)
{
    Key(name);
    m_line += std::to_string(value);
    return *this;
}

// Written as a JSON string, since JSON has no hexadecimal numbers: 42 becomes "0x0000002a".
DeviceTrace::Entry& DeviceTrace::Entry::Hex(std::string_view name, unsigned long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%08lx", value);
    return Text(name, text);
}

DeviceTrace::Entry& DeviceTrace::Entry::Bytes(std::string_view name, const void* data, std::size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A null pointer gives an empty string whatever the size. The byte 0xC8 becomes "c8", high
    // half first.
    for (std::size_t i = 0; bytes && i < size; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0x0F];
    }
    return Text(name, hex);
}

DeviceTrace::Entry& DeviceTrace::Entry::Text(std::string_view name, std::string_view value)
{
    Key(name);
    AppendQuoted(m_line, value);
    return *this;
}

DeviceTrace::Entry& DeviceTrace::Entry::Result(bool ok, unsigned long error)
{
    Key("ok");
    m_line += ok ? "true" : "false";
    if (!ok)
        Number("error", static_cast<long long>(error));
    return *this;
}

void DeviceTrace::Entry::Write()
{
    // Without a device root there is no path and the entry is dropped. A file that cannot be
    // opened is passed over too, so tracing does not make a device request fail.
    std::string path = HostPath();
    if (path.empty())
        return;
    m_line += "}\n";
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd)
        return;
    // The whole line in one appending write: appends of other processes
    // never cut into it.
    WriteAll(fd.get(), m_line);
}

std::string DeviceTrace::HostPath()
{
    return DeviceRoot::StatePath(kFileName);
}

// The attempt is recorded either way, but a refusal for want of a root leaves no line, as the
// trace has no place either. On success error is left untouched.
bool DeviceTrace::OpenRequest(std::string_view device, DWORD access, DWORD& error)
{
    Entry entry(device, "open");
    entry.Hex("access", access);
    bool opened = !DeviceRoot::HostPath().empty();
    if (!opened)
        error = ERROR_DEV_NOT_EXIST;
    entry.Result(opened, opened ? 0 : error).Write();
    return opened;
}

}

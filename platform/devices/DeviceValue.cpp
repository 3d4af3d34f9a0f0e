#include "platform/devices/DeviceValue.h"

#include "platform/core/DeviceRoot.h"
#include "platform/devices/HostStateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace ce {

DeviceValue::DeviceValue(std::string_view name, DWORD default_value, Format format)
    : m_name(name)
    , m_default(default_value)
    , m_format(format)
{
}

std::string DeviceValue::HostPath() const
{
    return DeviceRoot::StatePath(m_name);
}

DWORD DeviceValue::Read() const
{
    // A value is one short line; anything longer holds no value.
    constexpr std::size_t kMaxValueBytes = 64;
    std::string text;
    if (!HostStateFile::Read(HostPath(), text, kMaxValueBytes))
        return m_default;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(begin, &end, 0);
    if (end == begin || errno == ERANGE || value > 0xFFFFFFFFull)
        return m_default;
    return static_cast<DWORD>(value);
}

bool DeviceValue::Write(DWORD value) const
{
    char text[24];
    std::snprintf(text, sizeof text, m_format == Format::Hex ? "0x%08x\n" : "%u\n", static_cast<unsigned>(value));
    // A device's register: other programs must never read half a value,
    // but a power loss resets the device anyway, so nothing waits for the
    // storage.
    return HostStateFile::Replace(HostPath(), text, HostStateFile::Durability::Transient);
}

}

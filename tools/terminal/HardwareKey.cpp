/*
 * Looks up a key's bit once, by name, and then queues that bit with a level for each press or
 * release; an event that the queue refuses becomes a Failure.
 */
#include "HardwareKey.h"

#include "Failures.h"

#include "platform/devices/GpioEventQueue.h"

namespace terminal {

namespace {

// Level 0 is the active one: pressed, or the camera line on.
constexpr BYTE kActive = 0;
constexpr BYTE kInactive = 1;

}

std::optional<HardwareKey> HardwareKey::Named(std::string_view name)
{
    DWORD bit = ce::GpioEventQueue::KeyBit(name);
    // Zero marks an unknown name. Since the constructor is private, no key is built with an empty
    // bit.
    if (bit == 0)
        return std::nullopt;
    return HardwareKey(name, bit);
}

HardwareKey::HardwareKey(std::string_view name, DWORD bit)
    : m_name(name)
    , m_bit(bit)
{
}

void HardwareKey::Press() const
{
    Post(kActive, "press");
}

void HardwareKey::Release() const
{
    Post(kInactive, "release");
}

void HardwareKey::Post(BYTE level, const char* what) const
{
    if (!ce::GpioEventQueue::Post({ m_bit, level }))
        throw Failure("cannot post the " + std::string(what) + " of \"" + m_name + "\"");
}

}

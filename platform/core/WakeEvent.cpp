/*
 * Wraps a nonblocking eventfd counter: Signal adds one, and a single read in Drain takes it back
 * to zero.
 */
#include "platform/core/WakeEvent.h"

#include <cstdint>
#include <sys/eventfd.h>

namespace ce {

WakeEvent::WakeEvent()
    : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

void WakeEvent::Signal()
{
    std::uint64_t one = 1;
    if (m_fd)
        (void)!::write(m_fd.get(), &one, sizeof one);
}

void WakeEvent::Drain()
{
    std::uint64_t count = 0;
    if (m_fd)
        (void)!::read(m_fd.get(), &count, sizeof count);
}

}

/*
 * Takes the flock() in the constructor, waiting for other holders and retrying after signals;
 * without a state path or a usable file the object exists unlocked, so callers must ask locked().
 */
#include "platform/devices/HostStateLock.h"

#include "platform/core/DeviceRoot.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>

namespace ce {

HostStateLock::HostStateLock(std::string_view name, Mode mode)
{
    std::string path = DeviceRoot::StatePath(name);
    if (path.empty())
        return;
    m_fd.Reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!m_fd)
        return;
    int result;
    do
        result = ::flock(m_fd.get(), mode == Mode::Exclusive ? LOCK_EX : LOCK_SH);
    while (result != 0 && errno == EINTR);
    m_locked = result == 0;
}

}

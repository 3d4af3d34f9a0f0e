#pragma once

#include "platform/core/UniqueFd.h"

#include <string_view>

namespace ce {

// A lock on one piece of the terminal's host-side state, shared by all its
// processes: flock() on ROOT/.device/NAME through a descriptor of our own,
// so it excludes other processes and other threads of this one alike, and
// the system lets it go when a holder dies.
class HostStateLock {
public:
    enum class Mode { Shared, Exclusive };

    HostStateLock(std::string_view name, Mode mode);

    // False when no device root is set or the lock file cannot be used.
    bool locked() const { return m_locked; }

private:
    UniqueFd m_fd;
    bool m_locked { false };
};

}

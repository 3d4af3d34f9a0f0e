#pragma once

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
    ~HostStateLock();
    HostStateLock(const HostStateLock&) = delete;
    HostStateLock& operator=(const HostStateLock&) = delete;

    // False when no device root is set or the lock file cannot be used.
    bool locked() const { return m_locked; }

private:
    int m_fd { -1 };
    bool m_locked { false };
};

}

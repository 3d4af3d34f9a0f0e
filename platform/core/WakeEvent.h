#pragma once

#include "platform/core/UniqueFd.h"

namespace ce {

// A descriptor that a thread sleeping in poll() on it wakes from: readable
// from the first Signal() until Drain(). Signals coalesce; any thread may
// signal.
class WakeEvent {
public:
    WakeEvent();

    // False when the host could not make one (out of descriptors).
    bool valid() const { return static_cast<bool>(m_fd); }
    int fd() const { return m_fd.get(); }

    void Signal();
    void Drain();

private:
    UniqueFd m_fd;
};

}

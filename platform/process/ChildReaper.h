#pragma once

#include "platform/core/UniqueFd.h"
#include "platform/process/ProcessObject.h"

#include <memory>
#include <mutex>
#include <vector>

namespace ce {

// Reaps the programs this process starts, and only those: one host thread
// waits for all of them (a descriptor of each child wakes it) and, when one
// ends, removes its process record, signals its handle and collects it, so
// that no zombie is left however many programs come and go. Children
// started by anything else (tests, the X server) are never touched.
class ChildReaper {
public:
    static ChildReaper& Instance();

    void Watch(std::shared_ptr<ProcessObject> process);

    // Children not yet collected.
    std::size_t WatchedCount();

private:
    ChildReaper();
    void Run();
    // Collects every watched child that has ended; true when one of them
    // has no descriptor to wake the thread and must be looked at again.
    bool CollectEnded();

    struct Child {
        std::shared_ptr<ProcessObject> process;
        UniqueFd pidfd;
    };

    std::mutex m_mutex;
    std::vector<Child> m_children;
    UniqueFd m_wake_fd;
};

}

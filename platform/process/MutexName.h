#pragma once

#include "platform/core/UniqueFd.h"
#include "platform/core/WideString.h"

#include <memory>
#include <string>

namespace ce {

// The side of a named mutex that other processes of the device root see:
// ROOT/.device/mutexes/NAME. Every process that has the name open holds a
// shared lock on that file, and the owner of the mutex holds a write lock
// on its first byte, so that the kernel lets go of both when a process ends
// however it ends. The file itself means nothing: a name is taken while
// someone holds its lock.
class MutexName {
public:
    // Opens the name for this process. `existed` tells whether another
    // process has it open; when it did not and `own_if_new` is set, the
    // mutex is owned before anyone else can see it. Null when the state
    // folder cannot be used.
    static std::unique_ptr<MutexName> Open(WStringView name, bool own_if_new, bool& existed);
    ~MutexName();
    MutexName(const MutexName&) = delete;
    MutexName& operator=(const MutexName&) = delete;

    // Takes ownership unless another process has it; never waits.
    bool TryOwn();
    void Disown();

private:
    MutexName(UniqueFd fd, std::string path)
        : m_fd(std::move(fd))
        , m_path(std::move(path))
    {
    }

    UniqueFd m_fd;
    std::string m_path;
};

}

#pragma once

// Mutexes: CreateMutexW, waits with WaitForSingleObject, ReleaseMutex and
// CloseHandle. A named mutex is one object for every process of the device
// root; its name is free again once no process has it open, also when the
// last one was killed.

#include "platform/core/WideString.h"
#include "platform/threads/WaitableObject.h"

#include <memory>
#include <string>

// A second creation of a name gives a handle to the existing mutex and
// ERROR_ALREADY_EXISTS, and does not take ownership whatever
// `initialOwner` says. An empty name is no name.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name);
// FALSE with ERROR_NOT_OWNER unless the calling thread owns the mutex.
BOOL ReleaseMutex(HANDLE mutex);

namespace ce {

class MutexName;

// One mutex as this process sees it, shared by all its handles here.
// Ownership belongs to a thread and counts its repeated waits; while a
// thread here owns a named mutex, this process holds its ownership among
// the processes.
struct MutexState {
    std::string root;
    WString name;
    std::unique_ptr<MutexName> host;
    DWORD owner { 0 };
    DWORD count { 0 };
    bool owned_elsewhere { false };
    int handles { 0 };

    MutexState();
    ~MutexState();
};

// One handle's object: every handle has its own, so that closing one
// handle is told from closing the last.
class MutexHandle : public WaitableObject {
public:
    explicit MutexHandle(std::shared_ptr<MutexState> state)
        : m_state(std::move(state))
    {
    }

    // Takes ownership for the calling thread; false when another has it.
    bool TryTake();
    BOOL Release();
    void OnClose() override;

private:
    bool IsSignaled(const Held&) const override { return m_state->owner == 0; }
    bool SatisfyWait(const Held&) override;
    std::optional<std::chrono::milliseconds> RecheckInterval(const Held&) const override;

    std::shared_ptr<MutexState> m_state;
};

}

/*
 * Implements mutexes that a thread owns, that count repeated waits and whose names reach across
 * processes. CreateMutexW finds or makes a MutexState and wraps it in a new MutexHandle;
 * SatisfyWait takes ownership and Release gives it back and wakes waiters. The dispatcher lock
 * guards ownership, the name table's mutex guards names and handle counts; where both are held,
 * the table's mutex is taken first, and new code must keep that order.
 */
#include "platform/process/Mutex.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/HandleTable.h"
#include "platform/core/LastError.h"
#include "platform/process/MutexName.h"
#include "platform/threads/Thread.h"

#include <map>

namespace ce {

namespace {

// How often a waiter looks again at a mutex owned by another process.
constexpr std::chrono::milliseconds kRecheckInterval { 10 };

// The named mutexes this process has open, by device root and name.
struct NameTable {
    std::mutex mutex;
    // Weak, so that an entry does not keep a mutex alive once its handles are gone.
    std::map<std::pair<std::string, WString>, std::weak_ptr<MutexState>> names;
};

NameTable& Names()
{
    // Never destroyed, so a handle closed during static destruction still finds it.
    static NameTable& table = *new NameTable;
    return table;
}

}

// Defined here because unique_ptr needs the complete MutexName, which the header only declares.
MutexState::MutexState() = default;
MutexState::~MutexState() = default;

bool MutexHandle::SatisfyWait(const Held&)
{
    MutexState& state = *m_state;
    DWORD thread = CurrentThreadId();
    // The owner does not block on its own mutex: two waits make the count 2 and need two releases.
    if (state.owner == thread) {
        ++state.count;
        return true;
    }
    if (state.owner != 0)
        return false;
    // No thread here owns it, so the host lock decides between processes. A refusal is remembered,
    // since it makes RecheckInterval ask for another try.
    state.owned_elsewhere = state.host && !state.host->TryOwn();
    if (state.owned_elsewhere)
        return false;
    state.owner = thread;
    state.count = 1;
    return true;
}

std::optional<std::chrono::milliseconds> MutexHandle::RecheckInterval(const Held&) const
{
    // A release in another process does not notify this one's condition, so the waiter has to look
    // again by itself.
    if (m_state->owner == 0 && m_state->owned_elsewhere)
        return kRecheckInterval;
    return std::nullopt;
}

bool MutexHandle::TryTake()
{
    Held lock(DispatcherMutex());
    return SatisfyWait(lock);
}

BOOL MutexHandle::Release()
{
    {
        std::lock_guard lock(DispatcherMutex());
        MutexState& state = *m_state;
        if (state.owner != CurrentThreadId() || state.count == 0)
            return FailWith(ERROR_NOT_OWNER);
        if (--state.count > 0)
            return TRUE;
        state.owner = 0;
        if (state.host)
            state.host->Disown();
    }
    DispatcherCondition().notify_all();
    return TRUE;
}

void MutexHandle::OnClose()
{
    // Declared outside the block so that MutexName's destructor, which takes a lock shared between
    // processes, runs after both locks here are released.
    std::unique_ptr<MutexName> host;
    {
        NameTable& table = Names();
        std::lock_guard lock(table.mutex);
        // CreateMutexW raises this count under the same mutex, so it cannot pick up a state whose
        // last handle is just closing.
        if (--m_state->handles > 0)
            return;
        if (!m_state->name.empty()) {
            auto it = table.names.find({ m_state->root, m_state->name });
            if (it != table.names.end() && it->second.lock() == m_state)
                table.names.erase(it);
        }
        // The last handle here lets go of the name among the processes;
        // a thread still waiting keeps only this process's side.
        std::lock_guard dispatcher(DispatcherMutex());
        host = std::move(m_state->host);
        m_state->owned_elsewhere = false;
    }
    host.reset();
    DispatcherCondition().notify_all();
}

}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name)
{
    ce::WString wanted = name ? ce::WString(name) : ce::WString();
    if (wanted.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    ce::NameTable& table = ce::Names();
    std::lock_guard lock(table.mutex);
    std::shared_ptr<ce::MutexState> state;
    bool existed = false;
    std::pair<std::string, ce::WString> key { ce::DeviceRoot::HostPath(), wanted };
    if (!wanted.empty()) {
        auto it = table.names.find(key);
        if (it != table.names.end())
            state = it->second.lock();
        existed = state != nullptr;
    }
    if (!state) {
        // The name is not open in this process, but another may have it; Open then sets existed.
        state = std::make_shared<ce::MutexState>();
        state->name = wanted;
        state->root = key.first;
        if (!wanted.empty()) {
            // Without a device root the name is known to this process only.
            state->host = ce::MutexName::Open(wanted, initialOwner != FALSE, existed);
            table.names[key] = state;
        }
    }
    ++state->handles;
    auto handle = std::make_shared<ce::MutexHandle>(state);
    // Open may already have taken the host lock for a new name. TryTake asks for it again on the
    // same descriptor, which succeeds, and records the owning thread.
    if (initialOwner && !existed)
        handle->TryTake();
    HANDLE result = ce::HandleTable::Instance().Add(handle);
    // Set on both paths, as the handle alone does not tell a new mutex from an existing one.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return result;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto handle = ce::HandleTable::Instance().Get<ce::MutexHandle>(mutex);
    if (!handle)
        return ce::FailWith(ERROR_INVALID_HANDLE);
    return handle->Release();
}

#pragma once

#include "platform/core/HandleTable.h"

#include <cstdint>
#include <utility>

namespace launcher {

// Owns one handle that the launcher opened and closes it with `Close` when
// its scope (an operation, or the object holding it) ends, so that every
// way out closes it, and only once. The launcher acquires and releases its
// resources within one operation or one object, so an owner is never copied
// or moved; a function may still return one it has just made. Null and
// INVALID_HANDLE_VALUE, which failed opens return depending on the call,
// both mean that nothing is held.
template <typename Handle, auto Close>
class ScopedHandle {
public:
    explicit ScopedHandle(Handle handle = Handle {})
        : m_handle(handle)
    {
    }
    ~ScopedHandle() { Reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    bool valid() const { return Holds(m_handle); }
    Handle get() const { return m_handle; }

    // Closes what is held and holds `handle` instead.
    void Reset(Handle handle = Handle {})
    {
        Handle old = std::exchange(m_handle, handle);
        if (Holds(old))
            Close(old);
    }

    // Gives the handle up without closing it.
    Handle Release() { return std::exchange(m_handle, Handle {}); }

    // For calls that hand the handle back through a pointer
    // (RegOpenKeyExW): closes what is held and lets the call fill it in.
    Handle* Receive()
    {
        Reset();
        return &m_handle;
    }

private:
    static bool Holds(Handle handle)
    {
        auto value = reinterpret_cast<std::uintptr_t>(handle);
        return value != 0 && value != UINTPTR_MAX;
    }

    Handle m_handle {};
};

// Files, devices, threads, processes and mutexes, which CloseHandle closes.
// The other kinds stand beside the headers of what closes them
// (ScopedSearch.h, ScopedSnapshot.h, ScopedRegistryKey.h, ScopedGdi.h), so
// that owning a file does not bring in the GDI.
using FileHandle = ScopedHandle<HANDLE, CloseHandle>;

}

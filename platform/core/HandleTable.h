#pragma once

#include "platform/core/Win32Types.h"

#include <memory>
#include <mutex>
#include <unordered_map>

BOOL CloseHandle(HANDLE handle);

namespace ce {

// Everything a HANDLE can name: files, searches, threads, devices, mutexes.
// Objects are shared, so a thread working inside one (a device request, a
// wait) keeps it alive while another thread closes its handle.
class KernelObject {
public:
    virtual ~KernelObject() = default;

    // Called once when the last handle to the object is closed, while other
    // threads may still be inside it (a waiting device request wakes here).
    virtual void OnClose() { }
};

class HandleTable {
public:
    static HandleTable& Instance();

    HANDLE Add(std::shared_ptr<KernelObject> object);

    // The object behind a handle, or null when the handle is not open.
    std::shared_ptr<KernelObject> Get(HANDLE handle);

    template <typename T>
    std::shared_ptr<T> Get(HANDLE handle)
    {
        return std::dynamic_pointer_cast<T>(Get(handle));
    }

    // Removes the handle; false when it was not open.
    bool Close(HANDLE handle);

    std::size_t OpenCount();

private:
    std::mutex m_mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> m_objects;
    std::uintptr_t m_next { 0x100 };
};

}

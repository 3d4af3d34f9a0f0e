#include "platform/core/HandleTable.h"

#include "platform/core/LastError.h"

BOOL CloseHandle(HANDLE handle)
{
    if (!ce::HandleTable::Instance().Close(handle))
        return ce::FailWith(ERROR_INVALID_HANDLE);
    return TRUE;
}

namespace ce {

HandleTable& HandleTable::Instance()
{
    static HandleTable table;
    return table;
}

HANDLE HandleTable::Add(std::shared_ptr<KernelObject> object)
{
    std::lock_guard lock(m_mutex);
    // Handles are multiples of four and never reused, so a stale handle
    // can never reach another object.
    std::uintptr_t value = m_next;
    m_next += 4;
    m_objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> HandleTable::Get(HANDLE handle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == m_objects.end() ? nullptr : it->second;
}

bool HandleTable::Close(HANDLE handle)
{
    std::shared_ptr<KernelObject> object;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == m_objects.end())
            return false;
        object = std::move(it->second);
        m_objects.erase(it);
    }
    // Outside the lock: waking a waiter may run code that opens handles.
    object->OnClose();
    return true;
}

std::size_t HandleTable::OpenCount()
{
    std::lock_guard lock(m_mutex);
    return m_objects.size();
}

}

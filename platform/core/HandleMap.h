#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace ce {

// A process's table of one kind of handle (kernel objects, GDI objects,
// DCs): handle values to shared objects, under one lock. Handles are
// multiples of four counted up from a first value and never reused, so a
// stale handle can never reach another object.
//
// One rule for every kind: an object is destroyed after the table's lock is
// let go, never under it (a destructor may close files, wake threads or use
// the table again), and a stock object stays for the life of the process.
template <typename Object, typename Handle>
class HandleMap {
public:
    explicit HandleMap(std::uintptr_t first)
        : m_next(first)
    {
    }
    HandleMap(const HandleMap&) = delete;
    HandleMap& operator=(const HandleMap&) = delete;

    Handle Add(std::shared_ptr<Object> object) { return Insert(std::move(object), false); }

    // An object every caller shares; Remove leaves it in place.
    Handle AddStock(std::shared_ptr<Object> object) { return Insert(std::move(object), true); }

    // The object behind a handle, or null when the handle is not open.
    std::shared_ptr<Object> Get(Handle handle) const
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(Key(handle));
        return it == m_entries.end() ? nullptr : it->second.object;
    }

    template <typename T>
    std::shared_ptr<T> Get(Handle handle) const
    {
        return std::dynamic_pointer_cast<T>(Get(handle));
    }

    bool IsStock(Handle handle) const
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(Key(handle));
        return it != m_entries.end() && it->second.stock;
    }

    // Closes the handle and gives its object to the caller, in whose hands
    // it dies, outside the lock. Null when the handle is not open or names
    // a stock object.
    std::shared_ptr<Object> Remove(Handle handle)
    {
        std::shared_ptr<Object> object;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_entries.find(Key(handle));
            if (it == m_entries.end() || it->second.stock)
                return nullptr;
            object = std::move(it->second.object);
            m_entries.erase(it);
        }
        return object;
    }

    std::size_t Count() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries.size();
    }

private:
    struct Entry {
        std::shared_ptr<Object> object;
        bool stock { false };
    };

    static std::uintptr_t Key(Handle handle) { return reinterpret_cast<std::uintptr_t>(handle); }

    Handle Insert(std::shared_ptr<Object> object, bool stock)
    {
        std::lock_guard lock(m_mutex);
        std::uintptr_t value = m_next;
        m_next += 4;
        m_entries.emplace(value, Entry { std::move(object), stock });
        return reinterpret_cast<Handle>(value);
    }

    mutable std::mutex m_mutex;
    std::unordered_map<std::uintptr_t, Entry> m_entries;
    std::uintptr_t m_next;
};

}

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace launcher::ini {

// Finds the position of a name in a list that only grows at its end (the
// sections of a file, the keys of a section), comparing names as the INI
// class does: the ASCII letters A to Z and a to z without regard to case,
// every other byte exactly. The names stay in the list's records; the index
// keeps a hash and a position per name in one block with open addressing,
// so that adding a name allocates nothing of its own as a rule and a search
// seldom looks at a name that does not match. Lists hold fewer than
// 4,294,967,295 names (a file would need hundreds of gigabytes of memory to
// come near).
class NameIndex {
public:
    static constexpr std::size_t None = static_cast<std::size_t>(-1);

    static std::uint32_t Hash(std::string_view name);
    static bool Equal(std::string_view a, std::string_view b);

    // The position of `name`, whose Hash is `hash`, or None; `name_at`
    // gives the name held at a position of the list.
    template <typename NameAt>
    std::size_t Find(std::string_view name, std::uint32_t hash, const NameAt& name_at) const
    {
        if (m_slots.empty())
            return None;
        std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.position == kEmpty)
                return None;
            if (slot.hash == hash && Equal(name_at(slot.position), name))
                return slot.position;
        }
    }

    // Adds a name that the index does not hold yet, at `position`.
    void Add(std::uint32_t hash, std::size_t position);
    void Clear();

private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t position;
    };
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    static constexpr std::size_t kFirstSize = 4;

    void Place(Slot slot);
    void Grow();

    // A power of two in size, at most half full, so that a search for a
    // name that is missing ends after a few slots.
    std::vector<Slot> m_slots;
    std::size_t m_count { 0 };
};

}

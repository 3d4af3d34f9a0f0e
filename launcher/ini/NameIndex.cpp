#include "ini/NameIndex.h"

namespace launcher::ini {

namespace {

unsigned char FoldAscii(char c)
{
    auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

}

std::uint32_t NameIndex::Hash(std::string_view name)
{
    // FNV-1a over the folded bytes. Its multiplications carry a byte's bits
    // only upwards, and the slot comes from the low bits, so the final mix
    // brings the high bits down: names that differ only in the upper bits of
    // their bytes (the code page's double-byte letters) must not share
    // slots.
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= FoldAscii(c);
        hash *= 1099511628211ull;
    }
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    return static_cast<std::uint32_t>(hash);
}

bool NameIndex::Equal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

void NameIndex::Add(std::uint32_t hash, std::size_t position)
{
    if ((m_count + 1) * 2 > m_slots.size())
        Grow();
    Place({ hash, static_cast<std::uint32_t>(position) });
    ++m_count;
}

void NameIndex::Clear()
{
    m_slots = {};
    m_count = 0;
}

void NameIndex::Place(Slot slot)
{
    std::size_t mask = m_slots.size() - 1;
    std::size_t i = slot.hash & mask;
    while (m_slots[i].position != kEmpty)
        i = (i + 1) & mask;
    m_slots[i] = slot;
}

void NameIndex::Grow()
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? kFirstSize : old.size() * 2, Slot { 0, kEmpty });
    for (const Slot& slot : old) {
        if (slot.position != kEmpty)
            Place(slot);
    }
}

}

/*
 * Keeps X atoms and their names in one list, indexed from both sides; a lookup that hits moves its
 * entry to the front, and a full table drops the entry at the back.
 */
#include "platform/x11/AtomNames.h"

namespace ce {

AtomNames::AtomNames(std::size_t capacity)
    : m_capacity(capacity)
{
}

void AtomNames::Touch(Entries::iterator entry)
{
    // Splicing relinks the node without copying it, so the iterators held in both maps stay valid.
    m_entries.splice(m_entries.begin(), m_entries, entry);
}

std::optional<Atom> AtomNames::AtomOf(const std::string& name)
{
    auto found = m_by_name.find(name);
    if (found == m_by_name.end())
        return std::nullopt;
    Touch(found->second);
    return found->second->atom;
}

std::optional<std::string> AtomNames::NameOf(Atom atom)
{
    auto found = m_by_atom.find(atom);
    if (found == m_by_atom.end())
        return std::nullopt;
    Touch(found->second);
    return found->second->name;
}

void AtomNames::Learn(Atom atom, const std::string& name)
{
    if (atom == None || name.size() > kMaxNameLength || m_capacity == 0)
        return;
    if (auto known = m_by_atom.find(atom); known != m_by_atom.end()) {
        Touch(known->second);
        return;
    }
    if (m_entries.size() >= m_capacity) {
        const Entry& oldest = m_entries.back();
        // Both indexes are cleared before pop_back, because oldest refers into the list node.
        m_by_name.erase(oldest.name);
        m_by_atom.erase(oldest.atom);
        m_entries.pop_back();
    }
    m_entries.push_front(Entry { atom, name });
    m_by_name[name] = m_entries.begin();
    m_by_atom[atom] = m_entries.begin();
}

}

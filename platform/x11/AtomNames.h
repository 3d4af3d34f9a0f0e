#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace ce {

// Atoms and their names as the server told them, for the names that come
// and go: other programs' send kinds, registered messages, copy-data
// properties. Bounded: once full, the name used longest ago is forgotten
// (and asked of the server again should it come back), so that a program
// sending new names for ever costs a fixed amount of memory. Not
// thread-safe: its owner locks it.
class AtomNames {
public:
    static constexpr std::size_t kCapacity = 512;
    // Longer names are looked up every time rather than kept.
    static constexpr std::size_t kMaxNameLength = 1024;

    explicit AtomNames(std::size_t capacity = kCapacity);

    std::optional<Atom> AtomOf(const std::string& name);
    std::optional<std::string> NameOf(Atom atom);
    void Learn(Atom atom, const std::string& name);

    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        Atom atom { None };
        std::string name;
    };
    using Entries = std::list<Entry>;

    // Most recently used first.
    void Touch(Entries::iterator entry);

    std::size_t m_capacity { 0 };
    Entries m_entries;
    std::unordered_map<std::string, Entries::iterator> m_by_name;
    std::unordered_map<Atom, Entries::iterator> m_by_atom;
};

}

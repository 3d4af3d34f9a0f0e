#pragma once

#include <dlfcn.h>

namespace ce {

// A library of the host loaded by its name when the host layer first needs
// it (sound, a unit's mixer, systemd), and kept for the life of the
// process: a host that never needs it never loads it, and starting costs
// nothing for it.
class HostLibrary {
public:
    explicit HostLibrary(const char* soname)
        : m_handle(::dlopen(soname, RTLD_NOW | RTLD_LOCAL))
    {
    }

    bool loaded() const { return m_handle != nullptr; }

    // Points `function` at the library's symbol `name`; false when the
    // library or the symbol is missing.
    template <typename Function>
    bool Bind(const char* name, Function& function) const
    {
        function = m_handle ? reinterpret_cast<Function>(::dlsym(m_handle, name)) : nullptr;
        return function != nullptr;
    }

private:
    void* m_handle { nullptr };
};

}

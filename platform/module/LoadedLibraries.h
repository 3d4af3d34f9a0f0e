#pragma once

#include "platform/core/WideString.h"
#include "platform/core/Win32Types.h"

#include <mutex>
#include <string_view>
#include <vector>

namespace ce {

// The libraries a program has loaded: host shared objects stored in the
// device under CE names. A library shares the program's host layer (one
// window manager, one handle table, one device root and trace), as a
// library on the device shares the system's: it is built with the layer's
// names left open and takes them from the program, which exports its
// whole layer (ceplatform_lend_to_libraries in the build).
//
// A handle is the host loader's own, so loading a library twice gives the
// same handle and counts it twice. DllMain, when a library has one, is
// called on the first load and the last release.
class LoadedLibraries {
public:
    static LoadedLibraries& Instance();

    // Null, with `error` set, when nothing can be loaded under that name.
    HMODULE Load(WStringView name, DWORD& error);
    bool Release(HMODULE module, DWORD& error);
    // The address of an exported name, or null with `error` set.
    void* Find(HMODULE module, std::string_view name, DWORD& error);

private:
    struct Library {
        HMODULE handle { nullptr };
        int references { 0 };
    };

    Library* Lookup(HMODULE module);

    // Held while libraries start and stop (the device's loader lock), so a
    // DllMain may load another library on its own thread.
    std::recursive_mutex m_mutex;
    std::vector<Library> m_libraries;
};

}

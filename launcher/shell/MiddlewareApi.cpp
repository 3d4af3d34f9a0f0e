/*
 * Loads the modem library on demand and hands out its exports as typed function pointers. A getter
 * gives null before Load, after Unload or for a name the library does not export, so test the
 * pointer before calling it.
 */
#include "shell/MiddlewareApi.h"

namespace launcher::shell {

MiddlewareApi::~MiddlewareApi()
{
    Unload();
}

bool MiddlewareApi::Load()
{
    // A repeated call takes no second reference, so the one FreeLibrary in Unload is enough.
    if (m_library)
        return true;
    m_library = LoadLibraryW(kLibraryName);
    if (!m_library)
        return false;
    for (std::size_t entry = 0; entry < kEntryNames.size(); ++entry)
        m_entry_points[entry] = GetProcAddressW(m_library, kEntryNames[entry]);
    return true;
}

void MiddlewareApi::Unload()
{
    // The addresses point into the library: none may outlive it.
    m_entry_points.fill(nullptr);
    if (!m_library)
        return;
    FreeLibrary(m_library);
    m_library = nullptr;
}

MiddlewareApi::RegisterClientProc MiddlewareApi::RegisterClient() const
{
    return reinterpret_cast<RegisterClientProc>(m_entry_points[kRegisterClient]);
}

MiddlewareApi::DeregisterClientProc MiddlewareApi::DeregisterClient() const
{
    return reinterpret_cast<DeregisterClientProc>(m_entry_points[kDeregisterClient]);
}

}

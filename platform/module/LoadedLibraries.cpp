/*
 * Maps the device's library calls onto dlopen, dlsym and dlclose. A CE name gets its extension, is
 * tried in the folders of the search order and becomes a host path, which the host loader opens.
 * One table, guarded by a recursive mutex, counts the references to each handle; it decides when
 * DllMain runs and which handles are accepted. The API functions at the end pass on the error
 * codes through SetLastError or FailWith.
 */
#include "platform/module/LoadedLibraries.h"

#include "platform/devices/MainModule.h"
#include "platform/files/PathResolver.h"
#include "platform/module/ModuleApi.h"

#include <algorithm>
#include <dlfcn.h>
#include <string>

namespace ce {

namespace {

using DllEntry = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// ".dll" is added when the last component has no extension; a trailing dot
// says that the name has none and stays without.
WString WithExtension(WStringView name)
{
    WString result(name);
    if (!result.empty() && result.back() == u'.') {
        result.pop_back();
        return result;
    }
    // Only a dot after the last separator counts as an extension: "\my.app\Tool" becomes
    // "\my.app\Tool.dll", while "Tool." has already returned as "Tool".
    std::size_t separator = result.find_last_of(u"\\/");
    std::size_t leaf = separator == WString::npos ? 0 : separator + 1;
    if (result.find(u'.', leaf) == WString::npos)
        result += u".dll";
    return result;
}

// A bare name is looked for beside the program, then in "\Windows"; a name
// with a folder only where it says.
std::vector<WString> SearchOrder(WStringView name)
{
    if (name.find_first_of(u"\\/") != WStringView::npos)
        return { WString(name) };
    std::vector<WString> order;
    WString program = MainModule::FileName();
    std::size_t separator = program.find_last_of(u'\\');
    // The backslash is kept in the prefix: "\Apps\Main.exe" and "a.dll" give "\Apps\a.dll". A
    // program path without one leaves only the Windows folder to try.
    if (separator != WString::npos)
        order.push_back(program.substr(0, separator + 1) + WString(name));
    order.push_back(u"\\Windows\\" + WString(name));
    return order;
}

// The first candidate that resolves to a file wins, so a folder of the same name is passed over.
// On failure host_path is left as it was.
bool FindLibraryFile(WStringView name, std::string& host_path)
{
    for (const WString& candidate : SearchOrder(WithExtension(name))) {
        ResolvedPath resolved;
        if (ResolvePath(candidate, resolved) && resolved.IsFile()) {
            host_path = resolved.host;
            return true;
        }
    }
    return false;
}

// What the host loader's complaint means on the device: a name the
// library needs and nothing provides, a library it needs that is missing,
// or a file that is no library of this host.
DWORD LoadError(const char* message)
{
    // The host loader gives only text, so the code depends on its wording; a null or unfamiliar
    // message ends as ERROR_BAD_EXE_FORMAT.
    std::string_view text = message ? message : "";
    if (text.find("undefined symbol") != std::string_view::npos)
        return ERROR_PROC_NOT_FOUND;
    if (text.find("cannot open shared object file") != std::string_view::npos)
        return ERROR_MOD_NOT_FOUND;
    return ERROR_BAD_EXE_FORMAT;
}

DllEntry EntryPoint(HMODULE module)
{
    return reinterpret_cast<DllEntry>(::dlsym(module, "DllMain"));
}

}

LoadedLibraries& LoadedLibraries::Instance()
{
    // Never deleted, so libraries can still be looked up and released while static objects are
    // being destroyed.
    static LoadedLibraries& libraries = *new LoadedLibraries;
    return libraries;
}

// The caller holds m_mutex. The pointer leads into the vector and is good only until a library is
// added or erased.
LoadedLibraries::Library* LoadedLibraries::Lookup(HMODULE module)
{
    auto it = std::find_if(
        m_libraries.begin(), m_libraries.end(), [module](const Library& library) { return library.handle == module; });
    return it == m_libraries.end() ? nullptr : &*it;
}

HMODULE LoadedLibraries::Load(WStringView name, DWORD& error)
{
    std::string host_path;
    if (!FindLibraryFile(name, host_path)) {
        error = ERROR_MOD_NOT_FOUND;
        return nullptr;
    }
    std::lock_guard lock(m_mutex);
    // RTLD_NOW makes an unresolved function fail here, where it can be reported, and not at its
    // first call. RTLD_LOCAL keeps the library's names from resolving those of libraries loaded
    // later.
    void* handle = ::dlopen(host_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = LoadError(::dlerror());
        return nullptr;
    }
    auto module = static_cast<HMODULE>(handle);
    // This dlopen has raised the host loader's own count too, which is why Release calls dlclose
    // every time and not just the last.
    if (Library* library = Lookup(module)) {
        ++library->references;
        return module;
    }
    // Entered before DllMain runs, so that a call from inside it with this handle finds the
    // library. Nested loads may move the vector's elements, so later steps search by handle again.
    m_libraries.push_back({ module, 1 });
    DllEntry entry = EntryPoint(module);
    if (entry && !entry(module, DLL_PROCESS_ATTACH, nullptr)) {
        // A library that refuses to start is told to stop and unloaded.
        entry(module, DLL_PROCESS_DETACH, nullptr);
        std::erase_if(m_libraries, [module](const Library& library) { return library.handle == module; });
        ::dlclose(handle);
        error = ERROR_DLL_INIT_FAILED;
        return nullptr;
    }
    return module;
}

bool LoadedLibraries::Release(HMODULE module, DWORD& error)
{
    std::lock_guard lock(m_mutex);
    Library* library = Lookup(module);
    if (!library) {
        error = ERROR_INVALID_HANDLE;
        return false;
    }
    if (--library->references == 0) {
        // The entry goes before DllMain is told to stop, so the handle is already invalid for
        // calls made from there; the code itself stays mapped until dlclose below.
        std::erase_if(m_libraries, [module](const Library& entry) { return entry.handle == module; });
        if (DllEntry entry = EntryPoint(module))
            entry(module, DLL_PROCESS_DETACH, nullptr);
    }
    ::dlclose(module);
    return true;
}

void* LoadedLibraries::Find(HMODULE module, std::string_view name, DWORD& error)
{
    std::lock_guard lock(m_mutex);
    if (!Lookup(module)) {
        error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    void* address = name.empty() ? nullptr : ::dlsym(module, std::string(name).c_str());
    if (!address)
        error = ERROR_PROC_NOT_FOUND;
    return address;
}

}

HMODULE LoadLibraryW(LPCWSTR libFileName)
{
    if (!libFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD error = ERROR_SUCCESS;
    HMODULE module = ce::LoadedLibraries::Instance().Load(libFileName, error);
    if (!module)
        SetLastError(error);
    return module;
}

BOOL FreeLibrary(HMODULE libModule)
{
    DWORD error = ERROR_SUCCESS;
    if (!ce::LoadedLibraries::Instance().Release(libModule, error))
        return ce::FailWith(error);
    return TRUE;
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName)
{
    // An ordinal finds nothing: host libraries export names only.
    std::string name = procName && !IS_INTRESOURCE(procName) ? ce::Utf8FromWide(procName) : std::string();
    DWORD error = ERROR_SUCCESS;
    // The handle is checked before the name, so an ordinal with an unknown handle gives
    // ERROR_INVALID_HANDLE, and with a loaded one ERROR_PROC_NOT_FOUND.
    void* address = ce::LoadedLibraries::Instance().Find(module, name, error);
    if (!address) {
        SetLastError(error);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(address);
}

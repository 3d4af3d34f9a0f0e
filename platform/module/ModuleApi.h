#pragma once

// Libraries and resources of a program: LoadLibraryW and its companions on
// host shared objects stored under CE names, and the strings and icons a
// program registers at start (its accelerator tables are the window
// system's: LoadAcceleratorsW).

#include "platform/core/LastError.h"
#include "platform/window/WindowTypes.h"

// Any exported function; callers cast it to its real type. (The device's
// returns an int; void is the type that casts to every other without the
// compiler's complaint.)
using FARPROC = void (*)();

// The reasons a library's DllMain is called with.
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;

// Loads the library stored under a CE name: a bare name ("MiddleWare.dll")
// is looked for in the program's own folder, then in "\Windows"; a name
// with a folder is taken as it stands. A name without an extension gets
// ".dll". A library that is loaded already is counted once more and keeps
// its handle. Null with ERROR_MOD_NOT_FOUND when there is no such file,
// ERROR_BAD_EXE_FORMAT when it is no library of this host, and
// ERROR_PROC_NOT_FOUND when it needs a name that nothing provides.
HMODULE LoadLibraryW(LPCWSTR libFileName);
BOOL FreeLibrary(HMODULE libModule);
// Looks a name up in one library; wide names, as on the device. Null with
// ERROR_PROC_NOT_FOUND for a name the library does not export (host
// libraries have no ordinals), ERROR_INVALID_HANDLE for a handle that names
// no loaded library.
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);

// A string resource of the program (instance: the program's own handle or
// null). Copies at most bufferMax - 1 characters and a terminator and
// returns the number copied; with bufferMax 0 stores a pointer to the
// resource's own read-only text in the buffer and returns its length. An id
// that does not exist gives 0, an empty buffer and
// ERROR_RESOURCE_NAME_NOT_FOUND.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);

// An icon resource of the program, or with a null instance one of the
// system's icons (IDI_...). The handle is shared: every load gives the same
// one and nobody destroys it. An id that does not exist gives null and
// ERROR_RESOURCE_NAME_NOT_FOUND.
HICON LoadIconW(HINSTANCE instance, LPCWSTR iconName);

inline LPCWSTR const IDI_APPLICATION = MAKEINTRESOURCEW(32512);
inline LPCWSTR const IDI_HAND = MAKEINTRESOURCEW(32513);
inline LPCWSTR const IDI_QUESTION = MAKEINTRESOURCEW(32514);
inline LPCWSTR const IDI_EXCLAMATION = MAKEINTRESOURCEW(32515);
inline LPCWSTR const IDI_ASTERISK = MAKEINTRESOURCEW(32516);

#pragma once

#include "platform/core/HandleMap.h"
#include "platform/core/Win32Types.h"

BOOL CloseHandle(HANDLE handle);

namespace ce {

// Everything a HANDLE can name: files, searches, threads, devices, mutexes.
// Objects are shared, so a thread working inside one (a device request, a
// wait) keeps it alive while another thread closes its handle.
class KernelObject {
public:
    virtual ~KernelObject() = default;

    // Called once when the last handle to the object is closed, while other
    // threads may still be inside it (a waiting device request wakes here).
    virtual void OnClose() {}
};

// The process's kernel object handles. GDI objects and DCs have tables of
// their own: CloseHandle never reaches them.
class HandleTable : public HandleMap<KernelObject, HANDLE> {
public:
    static HandleTable& Instance();

    // Removes the handle and tells its object; false when it was not open.
    bool Close(HANDLE handle);

private:
    HandleTable();
};

}

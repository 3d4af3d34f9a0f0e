#include "platform/core/HandleTable.h"

#include "platform/core/LastError.h"

BOOL CloseHandle(HANDLE handle)
{
    if (!ce::HandleTable::Instance().Close(handle))
        return ce::FailWith(ERROR_INVALID_HANDLE);
    return TRUE;
}

namespace ce {

HandleTable& HandleTable::Instance()
{
    // Never destroyed: threads still running at exit may use it.
    static HandleTable& table = *new HandleTable;
    return table;
}

HandleTable::HandleTable()
    : HandleMap(0x100)
{
}

bool HandleTable::Close(HANDLE handle)
{
    std::shared_ptr<KernelObject> object = Remove(handle);
    if (!object)
        return false;
    // Outside the table's lock: waking a waiter may run code that opens
    // handles.
    object->OnClose();
    return true;
}

}

#pragma once

#include "platform/core/HandleTable.h"
#include "platform/core/LastError.h"

namespace ce {

// What ReadFile, WriteFile and DeviceIoControl act on: a host file or a
// simulated stream driver. Operations follow Win32: BOOL plus last error.
class StreamObject : public KernelObject {
public:
    virtual BOOL Read(void* buffer, DWORD size, DWORD* done);
    virtual BOOL Write(const void* buffer, DWORD size, DWORD* done);
    virtual BOOL IoControl(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned);
};

}

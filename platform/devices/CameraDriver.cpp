/*
 * Accepts the camera's setup request and records it in the trace without acting on a camera: the
 * value is read, logged and then dropped. Every request writes one trace entry, whether it
 * succeeds or fails.
 */
#include "platform/devices/CameraDriver.h"

#include "platform/core/DeviceRoot.h"
#include "platform/devices/DeviceTrace.h"
#include "platform/devices/TerminalIoctl.h"

#include <cstring>

namespace ce {

namespace {

constexpr const char* kName = "CAM1:";

}

std::shared_ptr<StreamObject> CameraDriver::Open(DWORD access, DWORD& error)
{
    if (!DeviceTrace::OpenRequest(kName, access, error))
        return nullptr;
    return std::make_shared<CameraDriver>();
}

void CameraDriver::OnClose()
{
    DeviceTrace::Entry(kName, "close").Write();
}

BOOL CameraDriver::IoControl(DWORD code, const void* in, DWORD in_size, void*, DWORD out_size, DWORD*)
{
    DeviceTrace::Entry entry(kName, "ioctl");
    entry.Hex("code", code).Number("in_size", in_size).Number("out_size", out_size);
    DWORD error = ERROR_SUCCESS;
    // The code is checked before the input, so an unknown request reports ERROR_NOT_SUPPORTED even
    // when its buffer is null.
    if (code != IOCTL_CAM_SETUP) {
        error = ERROR_NOT_SUPPORTED;
    } else if (!in || in_size < sizeof(DWORD)) {
        error = ERROR_INVALID_PARAMETER;
    } else {
        DWORD value = 0;
        // The input may be unaligned, and bytes beyond the first four are ignored.
        std::memcpy(&value, in, sizeof value);
        entry.Number("value", value);
    }
    entry.Result(error == ERROR_SUCCESS, error).Write();
    return error == ERROR_SUCCESS ? TRUE : FailWith(error);
}

}

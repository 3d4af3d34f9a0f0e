/*
 * Answers the backlight's set and get requests. A set copies a 32-bit value from the input, lights
 * the bound panel if there is one, and then stores the value; a get returns the stored value's low
 * byte and does not ask the panel. The panel is shared by all open handles and guarded by a mutex,
 * while the driver objects add no state of their own.
 */
#include "platform/devices/BacklightDriver.h"

#include "platform/core/DeviceRoot.h"
#include "platform/devices/DeviceTrace.h"
#include "platform/devices/DeviceValue.h"
#include "platform/devices/ProblemReport.h"
#include "platform/devices/TerminalIoctl.h"

#include <cstring>
#include <mutex>

namespace ce {

namespace {

constexpr const char* kName = "BKL1:";

DeviceValue StoredValue()
{
    return DeviceValue("backlight", BacklightDriver::kFactoryValue);
}

struct BoundPanel {
    std::mutex mutex;
    std::optional<SysfsBacklight> panel;
    ProblemReport report { kName };
};

BoundPanel& Bound()
{
    // Allocated and never deleted, so it stays usable while other static objects are destroyed at
    // exit.
    static BoundPanel& bound = *new BoundPanel;
    return bound;
}

// Lights the bound panel, if any.
bool LightPanel(DWORD value, DeviceTrace::Entry& entry)
{
    BoundPanel& bound = Bound();
    std::lock_guard lock(bound.mutex);
    // Having no panel counts as success, so a simulated unit goes on to store the value.
    if (!bound.panel)
        return true;
    std::string problem;
    // The lock is held during the write, so Bind cannot replace the panel in the middle of it.
    if (bound.panel->Set(value, problem)) {
        bound.report.Worked();
        return true;
    }
    entry.Text("problem", problem);
    bound.report.Failed(problem);
    return false;
}

}

std::shared_ptr<StreamObject> BacklightDriver::Open(DWORD access, DWORD& error)
{
    if (!DeviceTrace::OpenRequest(kName, access, error))
        return nullptr;
    return std::make_shared<BacklightDriver>();
}

void BacklightDriver::OnClose()
{
    DeviceTrace::Entry(kName, "close").Write();
}

BOOL BacklightDriver::IoControl(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned)
{
    DeviceTrace::Entry entry(kName, "ioctl");
    entry.Hex("code", code).Number("in_size", in_size).Number("out_size", out_size);
    DWORD error = ERROR_SUCCESS;
    if (code == IOCTL_BKL_SET_LEVEL) {
        // The terminal's driver takes the 32-bit value from the input
        // whatever size comes with it, and the launcher passes a size of 0.
        if (!in || (in_size != 0 && in_size < sizeof(DWORD))) {
            error = ERROR_INVALID_PARAMETER;
        } else {
            DWORD value = 0;
            // Copied bytewise because the caller's buffer need not be aligned for a DWORD.
            std::memcpy(&value, in, sizeof value);
            entry.Number("value", value);
            // The panel comes first: if it refuses, the value is not stored and a later get still
            // answers with the old one.
            if (!LightPanel(value, entry) || !SetValue(value))
                error = ERROR_WRITE_FAULT;
        }
    } else if (code == IOCTL_BKL_GET_LEVEL) {
        if (!out || out_size < 1) {
            error = ERROR_INVALID_PARAMETER;
        } else {
            // Only the low byte fits the answer: a stored 266 is returned as 10.
            BYTE value = static_cast<BYTE>(Value());
            *static_cast<BYTE*>(out) = value;
            if (returned)
                *returned = 1;
            entry.Bytes("out", &value, 1);
        }
    } else {
        error = ERROR_NOT_SUPPORTED;
    }
    entry.Result(error == ERROR_SUCCESS, error).Write();
    return error == ERROR_SUCCESS ? TRUE : FailWith(error);
}

void BacklightDriver::Bind(std::optional<SysfsBacklight> panel)
{
    BoundPanel& bound = Bound();
    std::lock_guard lock(bound.mutex);
    bound.panel = std::move(panel);
    bound.report.Worked();
}

const SysfsBacklight* BacklightDriver::Panel()
{
    BoundPanel& bound = Bound();
    std::lock_guard lock(bound.mutex);
    // The pointer leads into the shared state and outlives the lock, so use it only until the next
    // Bind.
    return bound.panel ? &*bound.panel : nullptr;
}

DWORD BacklightDriver::Value()
{
    return StoredValue().Read();
}

bool BacklightDriver::SetValue(DWORD value)
{
    return StoredValue().Write(value);
}

}

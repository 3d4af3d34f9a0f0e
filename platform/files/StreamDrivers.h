#pragma once

#include "platform/core/WideString.h"
#include "platform/files/StreamObject.h"

#include <functional>
#include <memory>

namespace ce {

// The stream drivers of the terminal ("PIO1:", "CAM1:", "BKL1:"), opened by
// CreateFileW under their device names.
class StreamDrivers {
public:
    // Opens a new handle's object; null with `error` set when refused.
    using Factory = std::function<std::shared_ptr<StreamObject>(DWORD access, DWORD& error)>;

    static void Register(WStringView name, Factory factory);
    static void Unregister(WStringView name);

    // A device name: three letters, an index digit and a colon ("PIO1:"),
    // optionally after a backslash.
    static bool IsDeviceName(WStringView name);

    static std::shared_ptr<StreamObject> Open(WStringView name, DWORD access, DWORD& error);
};

}

#pragma once

#include "base/ScopedHandle.h"
#include "platform/devices/Registry.h"

namespace launcher {

using RegistryKeyHandle = ScopedHandle<HKEY, RegCloseKey>;

}

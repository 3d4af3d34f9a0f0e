#pragma once

#include "base/ScopedHandle.h"
#include "platform/files/FileApi.h"

namespace launcher {

// A file search, closed with FindClose.
using SearchHandle = ScopedHandle<HANDLE, FindClose>;

}

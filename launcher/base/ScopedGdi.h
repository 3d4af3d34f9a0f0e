#pragma once

#include "base/ScopedHandle.h"
#include "platform/gdi/GdiApi.h"

namespace launcher {

using MemoryDC = ScopedHandle<HDC, DeleteDC>;

// Bitmaps, fonts, brushes.
template <typename GdiHandle>
using GdiObjectHandle = ScopedHandle<GdiHandle, DeleteObject>;

}

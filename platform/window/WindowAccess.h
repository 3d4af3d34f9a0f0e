#pragma once

// What tests and display backends see of a window beyond the Win32 API.

#include "platform/gdi/Surface.h"
#include "platform/window/WindowTypes.h"

#include <memory>

namespace ce {

// The pixels of a window's client area, as last painted.
std::shared_ptr<const Surface> WindowSurface(HWND hwnd);

}

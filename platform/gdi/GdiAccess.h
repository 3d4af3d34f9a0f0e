#pragma once

// What other parts of the host layer (windows, pictures) and tests reach
// behind the GDI handles.

#include "platform/gdi/DeviceContext.h"

#include <functional>
#include <memory>

namespace ce {

std::shared_ptr<DeviceContext> DcFromHandle(HDC hdc);

// A DC drawing into `surface` through `clip`; `on_release` gets the area
// drawn when the DC is released (ReleaseWindowDC).
HDC CreateWindowDC(std::shared_ptr<Surface> surface, const Region& clip, std::function<void(const RECT&)> on_release);
void ReleaseWindowDC(HDC hdc);

// The pixels of a bitmap, or of what a DC draws into.
std::shared_ptr<Surface> SurfaceOfBitmap(HGDIOBJ bitmap);
std::shared_ptr<Surface> SurfaceOfDC(HDC hdc);

}

/*
 * Looks up a window's surface under the window manager's lock; an unknown window gives null.
 */
#include "platform/window/WindowAccess.h"

#include "platform/window/WindowManager.h"

namespace ce {

std::shared_ptr<const Surface> WindowSurface(HWND hwnd)
{
    WindowManager& manager = WindowManager::Instance();
    auto lock = manager.Lock();
    auto window = manager.Get(lock, hwnd);
    return window ? window->surface : nullptr;
}

}

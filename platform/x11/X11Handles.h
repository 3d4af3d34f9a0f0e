#pragma once

#include "platform/window/WindowTypes.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace ce {

// A top-level window's handle is the id of its X window: the same number
// in every process of the terminal. X ids fit in 32 bits; other handles
// (child windows) name no X window.
inline ::Window XWindowOf(HWND hwnd)
{
    auto value = reinterpret_cast<std::uintptr_t>(hwnd);
    return value > 0 && value <= 0xFFFFFFFFu ? static_cast<::Window>(value) : None;
}

inline HWND HandleOfXWindow(::Window window)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

}

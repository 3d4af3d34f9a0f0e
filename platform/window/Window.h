#pragma once

#include "platform/core/WideString.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/Surface.h"
#include "platform/window/WindowTypes.h"

#include <memory>

namespace ce {

class MessageQueue;

struct WindowClass {
    ATOM atom { 0 };
    WString name;
    UINT style { 0 };
    WNDPROC proc { nullptr };
    HINSTANCE instance { nullptr };
    HBRUSH background { nullptr };
    int window_count { 0 };
};

// One window. Its fields change only under the window manager's lock; the
// window procedure is always called without it.
struct Window {
    // Sides are clamped to this, so that no window asks for a surface of
    // gigabytes.
    static constexpr int kMaxSide = 4096;

    HWND hwnd { nullptr };
    std::shared_ptr<WindowClass> window_class;
    WString title;
    DWORD style { 0 };
    DWORD ex_style { 0 };
    RECT rect {};
    HWND parent { nullptr };
    LONG_PTR id { 0 };
    LONG_PTR user_data { 0 };
    WNDPROC proc { nullptr };
    DWORD thread_id { 0 };
    std::shared_ptr<MessageQueue> queue;

    // The paint cycle: what needs painting, and whether its background is
    // to be erased first.
    Region update;
    bool erase_pending { false };

    bool destroying { false };
    std::shared_ptr<Surface> surface;

    bool top_level() const { return !(style & WS_CHILD); }
    bool visible() const { return (style & WS_VISIBLE) != 0; }
    RECT client() const { return RECT { 0, 0, rect.right - rect.left, rect.bottom - rect.top }; }
};

}

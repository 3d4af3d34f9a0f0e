#pragma once

#include "platform/module/ModuleApi.h"
#include "platform/window/WindowTypes.h"

namespace testing_support {

// The sample terminal's "MiddleWare.dll", placed beside the program in the
// current device root and loaded as the launcher loads it; released when
// the object goes.
class SampleMiddleware {
public:
    SampleMiddleware();
    ~SampleMiddleware();
    SampleMiddleware(const SampleMiddleware&) = delete;
    SampleMiddleware& operator=(const SampleMiddleware&) = delete;

    HMODULE module() const { return m_module; }
    LONG Register(HWND window) const { return m_register(window); }
    LONG Deregister(LONG client) const { return m_deregister(client, -1); }

private:
    HMODULE m_module { nullptr };
    LONG (*m_register)(HWND) { nullptr };
    LONG (*m_deregister)(LONG, LONG) { nullptr };
};

}

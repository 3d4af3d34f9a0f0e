#pragma once

#include "platform/devices/SysfsBacklight.h"
#include "platform/files/StreamObject.h"

#include <memory>
#include <optional>

namespace ce {

// "BKL1:", the display backlight. It keeps one device value d in
// ROOT/.device/backlight, where termctl can read and change it: a set
// request stores its input, a get request answers with d as one byte. On a
// unit whose profile names a kernel backlight, a set request also lights
// the panel through it, and fails as the unit's driver would when the
// panel refuses.
class BacklightDriver final : public StreamObject {
public:
    static std::shared_ptr<StreamObject> Open(DWORD access, DWORD& error);

    BOOL IoControl(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned) override;
    void OnClose() override;

    static DWORD Value();
    static bool SetValue(DWORD value);

    // The panel the set requests light from now on; none: simulated only.
    static void Bind(std::optional<SysfsBacklight> panel);
    static const SysfsBacklight* Panel();

    // Level 4 of a terminal fresh from the factory.
    static constexpr DWORD kFactoryValue = 10;
};

}

#pragma once

#include "platform/files/StreamObject.h"

#include <memory>

namespace ce {

// "BKL1:", the display backlight. It keeps one device value d in
// ROOT/.device/backlight, where termctl can read and change it: a set
// request stores its input, a get request answers with d as one byte.
class BacklightDriver final : public StreamObject {
public:
    static std::shared_ptr<StreamObject> Open(DWORD access, DWORD& error);

    BOOL IoControl(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned) override;
    void OnClose() override;

    static DWORD Value();
    static bool SetValue(DWORD value);

    // Level 4 of a terminal fresh from the factory.
    static constexpr DWORD kFactoryValue = 10;
};

}

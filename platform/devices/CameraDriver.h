#pragma once

#include "platform/files/StreamObject.h"

#include <memory>

namespace ce {

// "CAM1:", the rear camera. It accepts its set-up request and records it in
// the device trace; the picture itself is the camera program's business.
class CameraDriver final : public StreamObject {
public:
    static std::shared_ptr<StreamObject> Open(DWORD access, DWORD& error);

    BOOL IoControl(DWORD code, const void* in, DWORD in_size, void* out, DWORD out_size, DWORD* returned) override;
    void OnClose() override;
};

}

#pragma once

#include "ui/Control.h"
#include "ui/Picture.h"

#include <array>
#include <memory>

namespace launcher::ui {

// The volume bar of the volume popup: a background and ten segments in a
// row, as many of them shown as the volume level stored at the moment of
// each paint. It takes no input.
class VolumeGauge : public Control {
public:
    static constexpr int kSegmentCount = 10;

    VolumeGauge() = default;
    ~VolumeGauge() override;

    bool Create(HWND owner) override;
    bool Paint(HDC hdc) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool CreateParts() override;
    void DestroyParts() override;

private:
    std::unique_ptr<Picture> m_background;
    std::array<std::unique_ptr<Picture>, kSegmentCount> m_segments;
};

}

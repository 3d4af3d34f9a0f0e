#pragma once

#include "ui/Control.h"
#include "ui/ImageButton.h"
#include "ui/Picture.h"

#include <array>
#include <memory>

namespace launcher::ui {

// The home screen: background, logo, the antenna indicator, one button per
// launcher item and the volume button with the volume number on it. It is
// composed in a memory bitmap and copied to the window in one step.
class LauncherScreen : public Control {
public:
    static constexpr int kAntennaLevels = 7;

    LauncherScreen();
    ~LauncherScreen() override;

    bool Create(HWND owner) override;
    bool Paint(HDC hdc) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool CreateParts() override;
    void DestroyParts() override;

    int AntennaLevel() const { return m_antenna_level; }

private:
    void DrawVolumeNumber(HDC hdc, unsigned volume);

    std::unique_ptr<Picture> m_background;
    std::unique_ptr<Picture> m_logo;
    std::array<std::unique_ptr<Picture>, kAntennaLevels> m_antenna;
    std::unique_ptr<ImageButton[]> m_item_buttons;
    int m_item_button_count { 0 };
    std::unique_ptr<ImageButton> m_volume_button;
    int m_antenna_level { 0 };
    LOGFONTW m_font {};
};

}

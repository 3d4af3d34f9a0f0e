#pragma once

#include "platform/core/WideString.h"
#include "ui/Control.h"
#include "ui/ImageButton.h"
#include "ui/Picture.h"

#include <memory>

namespace launcher::ui {

// The launcher's message box over the home screen: a background, an icon,
// a text of wrapped lines and an OK button, or OK and NO. While it is open
// it takes all input. It draws straight into the window, above the home
// screen's frame.
class PopupDialog : public Control {
public:
    PopupDialog();
    ~PopupDialog() override;

    bool Create(HWND owner) override;
    bool Paint(HDC hdc) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool CreateParts() override;
    void DestroyParts() override;

    // 0: OK alone; 1: OK and NO; any other value: no button. Shows at the
    // next paint of the popup.
    void SetButtonLayout(LPARAM layout);

    const ce::WString& Text() const { return m_text; }

private:
    std::unique_ptr<Picture> m_background;
    std::unique_ptr<Picture> m_icon;
    std::unique_ptr<ImageButton> m_ok_button;
    std::unique_ptr<ImageButton> m_no_button;
    LOGFONTW m_font {};
    ce::WString m_text;
};

}

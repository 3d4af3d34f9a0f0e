#pragma once

#include "base/ScopedGdi.h"

namespace launcher::ui {

// A font made from a LOGFONTW and selected into a device context for one
// piece of text; the old font is put back and the new one deleted when it
// goes. The launcher's fonts are made afresh at every paint.
class SelectedFont {
public:
    SelectedFont(HDC hdc, const LOGFONTW& logfont);
    ~SelectedFont();
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;

private:
    HDC m_dc { nullptr };
    GdiObjectHandle<HFONT> m_font;
    HGDIOBJ m_old_font { nullptr };
};

}

#include "ui/SelectedFont.h"

namespace launcher::ui {

SelectedFont::SelectedFont(HDC hdc, const LOGFONTW& logfont)
    : m_dc(hdc)
    , m_font(CreateFontIndirectW(&logfont))
{
    if (m_font.valid())
        m_old_font = SelectObject(m_dc, m_font.get());
}

SelectedFont::~SelectedFont()
{
    // The font leaves the DC before it is deleted.
    if (m_old_font)
        SelectObject(m_dc, m_old_font);
}

}

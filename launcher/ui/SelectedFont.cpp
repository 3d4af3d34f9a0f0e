#include "ui/SelectedFont.h"

#include "platform/gdi/GdiApi.h"

namespace launcher::ui {

SelectedFont::SelectedFont(HDC hdc, const LOGFONTW& logfont)
    : m_dc(hdc)
    , m_font(CreateFontIndirectW(&logfont))
{
    if (m_font)
        m_old_font = SelectObject(m_dc, m_font);
}

SelectedFont::~SelectedFont()
{
    if (m_old_font)
        SelectObject(m_dc, m_old_font);
    if (m_font)
        DeleteObject(m_font);
}

}

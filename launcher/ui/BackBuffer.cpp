#include "ui/BackBuffer.h"

#include "platform/gdi/GdiApi.h"

namespace launcher::ui {

BackBuffer::BackBuffer(HDC target, int width, int height)
    : m_dc(CreateCompatibleDC(target))
    , m_bitmap(CreateCompatibleBitmap(target, width, height))
{
    if (m_dc && m_bitmap)
        m_old_bitmap = SelectObject(m_dc, m_bitmap);
}

BackBuffer::~BackBuffer()
{
    if (m_old_bitmap)
        SelectObject(m_dc, m_old_bitmap);
    if (m_bitmap)
        DeleteObject(m_bitmap);
    if (m_dc)
        DeleteDC(m_dc);
}

}

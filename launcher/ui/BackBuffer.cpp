/*
 * Selects the bitmap only when both it and the memory DC were made, and deselects it before either
 * is deleted.
 */
#include "ui/BackBuffer.h"

namespace launcher::ui {

BackBuffer::BackBuffer(HDC target, int width, int height)
    : m_dc(CreateCompatibleDC(target))
    , m_bitmap(CreateCompatibleBitmap(target, width, height))
{
    if (m_dc.valid() && m_bitmap.valid())
        m_old_bitmap = SelectObject(m_dc.get(), m_bitmap.get());
}

BackBuffer::~BackBuffer()
{
    if (m_old_bitmap)
        SelectObject(m_dc.get(), m_old_bitmap);
}

}

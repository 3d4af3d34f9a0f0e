#include "ui/PictureBase.h"

namespace launcher::ui {

// Nothing is clamped: a rectangle is whatever its owner says.
void PictureBase::SetRect(int x, int y, int width, int height)
{
    m_rect = RECT { x, y, x + width, y + height };
}

}

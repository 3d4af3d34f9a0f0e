#include "platform/gdi/Surface.h"

#include "platform/gdi/Region.h"

#include <algorithm>

namespace ce {

Surface::Surface(int width, int height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pixels(static_cast<std::size_t>(m_width) * m_height, 0)
{
}

std::uint32_t Surface::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return Row(y)[x];
}

void Surface::SetPixel(int x, int y, std::uint32_t pixel)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    Row(y)[x] = pixel;
}

void Surface::Fill(const RECT& rect, std::uint32_t pixel)
{
    RECT area = IntersectRects(rect, Bounds());
    for (LONG y = area.top; y < area.bottom; ++y)
        std::fill(Row(y) + area.left, Row(y) + area.right, pixel);
}

}

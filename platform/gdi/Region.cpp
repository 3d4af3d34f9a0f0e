/*
 * Does the arithmetic of regions on a list of rectangles. Add uses Subtract to cut away what the
 * region already covers and appends only the rest, while Intersect trims each piece and drops
 * those left empty. Both keep the pieces free of overlap and never empty, which the other methods
 * and the drawing code rely on.
 */
#include "platform/gdi/Region.h"

#include <algorithm>

namespace ce {

bool IsRectEmpty(const RECT& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

RECT IntersectRects(const RECT& a, const RECT& b)
{
    RECT result { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom) };
    // Edges that crossed are replaced by zeros, so every empty result looks the same.
    if (IsRectEmpty(result))
        return RECT { 0, 0, 0, 0 };
    return result;
}

namespace {

// The parts of `piece` outside `cut`, at most four.
void Subtract(const RECT& piece, const RECT& cut, std::vector<RECT>& out)
{
    RECT overlap = IntersectRects(piece, cut);
    if (IsRectEmpty(overlap)) {
        out.push_back(piece);
        return;
    }
    // The strips above and below take the full width, those at the sides only the height of the
    // overlap, so none overlap. Cutting { 3, 3, 6, 6 } out of { 0, 0, 10, 10 } leaves { 0, 0, 10,
    // 3 }, { 0, 6, 10, 10 }, { 0, 3, 3, 6 } and { 6, 3, 10, 6 }.
    if (piece.top < overlap.top)
        out.push_back({ piece.left, piece.top, piece.right, overlap.top });
    if (overlap.bottom < piece.bottom)
        out.push_back({ piece.left, overlap.bottom, piece.right, piece.bottom });
    if (piece.left < overlap.left)
        out.push_back({ piece.left, overlap.top, overlap.left, overlap.bottom });
    if (overlap.right < piece.right)
        out.push_back({ overlap.right, overlap.top, piece.right, overlap.bottom });
}

}

void Region::Add(const RECT& rect)
{
    if (IsRectEmpty(rect))
        return;
    std::vector<RECT> pieces { rect };
    for (const RECT& existing : m_rects) {
        std::vector<RECT> next;
        for (const RECT& piece : pieces)
            Subtract(piece, existing, next);
        pieces.swap(next);
        // The region already covers the whole rectangle.
        if (pieces.empty())
            return;
    }
    m_rects.insert(m_rects.end(), pieces.begin(), pieces.end());
    if (m_rects.size() > kMaxRects) {
        // Taken before assign, which replaces the pieces it is worked out from.
        RECT bounds = Bounds();
        m_rects.assign(1, bounds);
    }
}

void Region::Intersect(const RECT& rect)
{
    std::vector<RECT> kept;
    for (const RECT& piece : m_rects) {
        RECT overlap = IntersectRects(piece, rect);
        if (!IsRectEmpty(overlap))
            kept.push_back(overlap);
    }
    m_rects.swap(kept);
}

void Region::Offset(LONG dx, LONG dy)
{
    for (RECT& piece : m_rects) {
        piece.left += dx;
        piece.right += dx;
        piece.top += dy;
        piece.bottom += dy;
    }
}

bool Region::Contains(LONG x, LONG y) const
{
    return std::any_of(m_rects.begin(), m_rects.end(),
        [x, y](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
}

RECT Region::Bounds() const
{
    if (m_rects.empty())
        return RECT { 0, 0, 0, 0 };
    // Starts from a real piece; starting from zeros would stretch the box to the origin.
    RECT bounds = m_rects.front();
    for (const RECT& r : m_rects) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    return bounds;
}

}

#pragma once

#include "platform/gdi/GdiTypes.h"

#include <vector>

namespace ce {

bool IsRectEmpty(const RECT& rect);
RECT IntersectRects(const RECT& a, const RECT& b);

// A region as a list of rectangles that never overlap, so that drawing
// once into each of them touches every pixel of the region exactly once
// (an alpha blend must not be applied twice).
class Region {
public:
    Region() = default;
    explicit Region(const RECT& rect) { Add(rect); }

    void Add(const RECT& rect);
    void Intersect(const RECT& rect);
    void Offset(LONG dx, LONG dy);
    void Clear() { m_rects.clear(); }

    bool Empty() const { return m_rects.empty(); }
    bool Contains(LONG x, LONG y) const;
    RECT Bounds() const;
    const std::vector<RECT>& rects() const { return m_rects; }

private:
    // Past this many pieces the region becomes its bounding box: a little
    // more gets painted, which is always correct.
    static constexpr std::size_t kMaxRects = 64;

    std::vector<RECT> m_rects;
};

}

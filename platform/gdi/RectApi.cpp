/*
 * Puts the Win32 rectangle calls on top of plain RECT arithmetic, with no state between calls.
 * Pointers are checked here because the ce functions that decide emptiness and intersection take
 * references.
 */
#include "platform/gdi/RectApi.h"

#include "platform/gdi/Region.h"

#include <algorithm>

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT { left, top, right, bottom };
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect)
{
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL CopyRect(LPRECT destination, const RECT* source)
{
    if (!destination || !source)
        return FALSE;
    *destination = *source;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rect)
{
    // A null pointer counts as empty and gives TRUE.
    return !rect || ce::IsRectEmpty(*rect) ? TRUE : FALSE;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    if (!a || !b)
        return FALSE;
    // Compares edges and not areas, so two empty rectangles with different edges are unequal.
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom ? TRUE : FALSE;
}

BOOL PtInRect(const RECT* rect, POINT point)
{
    if (!rect)
        return FALSE;
    return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom ? TRUE
                                                                                                            : FALSE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    // Both sides move, so the width grows by twice dx: { 10, 10, 20, 20 } by 2 and 3 becomes { 8,
    // 7, 22, 23 }. Negative amounts shrink it and can make it empty.
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(LPRECT destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    *destination = ce::IntersectRects(*a, *b);
    return ce::IsRectEmpty(*destination) ? FALSE : TRUE;
}

BOOL UnionRect(LPRECT destination, const RECT* a, const RECT* b)
{
    if (!destination || !a || !b)
        return FALSE;
    bool a_empty = ce::IsRectEmpty(*a);
    bool b_empty = ce::IsRectEmpty(*b);
    if (a_empty && b_empty) {
        *destination = RECT { 0, 0, 0, 0 };
        return FALSE;
    }
    // An empty rectangle's edges must not count: { 0, 0, 0, 0 } with { 10, 10, 20, 20 } gives the
    // second one, not { 0, 0, 20, 20 }.
    if (a_empty || b_empty) {
        *destination = a_empty ? *b : *a;
        return TRUE;
    }
    *destination = RECT { std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
        std::max(a->bottom, b->bottom) };
    return TRUE;
}

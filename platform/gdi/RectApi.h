#pragma once

// The Win32 rectangle helpers. A rectangle holds its left and top edges and
// not its right and bottom ones; one whose right is not past its left, or
// whose bottom is not below its top, is empty. A null pointer makes every
// helper fail (FALSE).

#include "platform/gdi/GdiTypes.h"

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT destination, const RECT* source);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
// Left and top edges inside, right and bottom edges outside.
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
// The common part; an empty one is stored as all zeros and gives FALSE.
BOOL IntersectRect(LPRECT destination, const RECT* a, const RECT* b);
// The smallest rectangle holding both; empty ones take no part. FALSE (and
// all zeros) when both are empty.
BOOL UnionRect(LPRECT destination, const RECT* a, const RECT* b);

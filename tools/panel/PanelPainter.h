#pragma once

#include "PanelView.h"
#include "TerminalState.h"

#include "platform/gdi/GdiTypes.h"

namespace panel {

// Draws the whole panel, PanelLayout's size, from what it knows of the
// terminal and of itself: the window paints with it, and so do the tests
// that keep its picture.
class PanelPainter {
public:
    static void Paint(HDC hdc, const TerminalState& terminal, const PanelView& view);
};

}

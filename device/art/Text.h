#pragma once

#include "Canvas.h"

#include "platform/Win32.h"

#include <string_view>

namespace art {

// A face and size as the host's GDI takes them: a negative height is the
// height of the characters, a positive one that of the whole cell.
struct Font {
    std::u16string_view face;
    LONG height { 0 };
    LONG weight { FW_NORMAL };
};

// The text as drawn by the host's GDI (its fonts, its DrawText layout),
// white on black in a box of the given size, read back as coverage.
Mask TextMask(int width, int height, std::u16string_view text, const Font& font, UINT format);

// The width of one line of the text in that font, in pixels.
int TextWidth(std::u16string_view text, const Font& font);

// Draws the text into the rectangle of the canvas.
void DrawText(
    Canvas& canvas, const RECT& rect, std::u16string_view text, const Font& font, UINT format, const Paint& paint);

}

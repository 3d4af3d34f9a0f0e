#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FontInstance.h"

#include <string>
#include <vector>

namespace ce {

// Puts runs of glyphs onto a DC's surface: the cells filled with the
// background colour in OPAQUE mode, then each glyph's coverage blended in
// the text colour, all inside `clip`.
class TextRenderer {
public:
    TextRenderer(DeviceContext& dc, FontInstance& font, const Region& clip);

    // Draws text[begin, end) with its cell's top left at (x, y); returns the
    // width drawn. `underlined` holds positions in `text` to underline.
    int DrawRun(const std::u32string& text, std::size_t begin, std::size_t end, int x, int y,
        const std::vector<std::size_t>& underlined = {});

private:
    void FillClipped(const RECT& rect, std::uint32_t pixel);

    DeviceContext& m_dc;
    FontInstance& m_font;
    const Region& m_clip;
};

// UTF-16 to code points; a lone surrogate stays as it is.
std::u32string CodePointsFromWide(const WCHAR* text, std::size_t length);

}

/*
 * Turns UTF-16 into code points and paints runs of them into the pixel rows of a DC's surface. A
 * run is measured, its background filled if the DC is opaque, and then a pen walks the baseline,
 * blending coverage and filling underlines. Everything is cut to the clip's rectangles, and the
 * areas touched are reported through NoteDrawn. The renderer holds references, so the DC, font and
 * clip must outlive it.
 */
#include "platform/gdi/TextRenderer.h"

#include <algorithm>

namespace ce {

std::u32string CodePointsFromWide(const WCHAR* text, std::size_t length)
{
    std::u32string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
            out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

TextRenderer::TextRenderer(DeviceContext& dc, FontInstance& font, const Region& clip)
    : m_dc(dc)
    , m_font(font)
    , m_clip(clip)
{
}

// Needs a surface: DrawRun returns before it calls here when the DC has none.
void TextRenderer::FillClipped(const RECT& rect, std::uint32_t pixel)
{
    Surface* surface = m_dc.surface();
    for (const RECT& piece : m_clip.rects()) {
        RECT area = IntersectRects(piece, rect);
        if (IsRectEmpty(area))
            continue;
        surface->Fill(area, pixel);
        m_dc.NoteDrawn(area);
    }
}

int TextRenderer::DrawRun(const std::u32string& text, std::size_t begin, std::size_t end, int x, int y,
    const std::vector<std::size_t>& underlined)
{
    Surface* surface = m_dc.surface();
    if (!surface || m_clip.Empty())
        return m_font.Measure(text, begin, end);
    int width = m_font.Measure(text, begin, end);
    if (m_dc.attributes().bk_mode == OPAQUE)
        FillClipped(RECT { x, y, x + width, y + m_font.height() }, Surface::PixelFromColor(m_dc.attributes().bk_color));

    std::uint32_t color = Surface::PixelFromColor(m_dc.attributes().text_color);
    std::uint32_t red = (color >> 16) & 0xFF;
    std::uint32_t green = (color >> 8) & 0xFF;
    std::uint32_t blue = color & 0xFF;
    int baseline = y + m_font.ascent();
    int pen = x;
    for (std::size_t i = begin; i < end; ++i) {
        const FontInstance::Glyph& glyph = m_font.GlyphFor(text[i]);
        if (!glyph.missing && glyph.width > 0) {
            RECT box { pen + glyph.left, baseline - glyph.top, pen + glyph.left + glyph.width,
                baseline - glyph.top + glyph.rows };
            for (const RECT& piece : m_clip.rects()) {
                RECT area = IntersectRects(piece, box);
                if (IsRectEmpty(area))
                    continue;
                for (LONG py = area.top; py < area.bottom; ++py) {
                    // Coverage is indexed from the unclipped box: if the clip cuts off two rows at
                    // the top, reading starts at row 2.
                    const std::uint8_t* cover
                        = glyph.coverage.data() + static_cast<std::size_t>(py - box.top) * glyph.width;
                    std::uint32_t* row = surface->Row(py);
                    for (LONG px = area.left; px < area.right; ++px) {
                        std::uint32_t a = cover[px - box.left];
                        if (a == 0)
                            continue;
                        std::uint32_t d = row[px];
                        std::uint32_t inv = 255 - a;
                        // Adding 127 rounds to the nearest value: 255 at coverage 128 over 0 gives
                        // 32767 / 255 = 128. The weights sum to 255, so a channel stays within 8
                        // bits.
                        std::uint32_t r = (red * a + ((d >> 16) & 0xFF) * inv + 127) / 255;
                        std::uint32_t g = (green * a + ((d >> 8) & 0xFF) * inv + 127) / 255;
                        std::uint32_t b = (blue * a + (d & 0xFF) * inv + 127) / 255;
                        row[px] = (r << 16) | (g << 8) | b;
                    }
                }
                m_dc.NoteDrawn(area);
            }
        }
        // Positions count from the start of the text, not of the run. A missing glyph still gets
        // its underline and its advance.
        if (std::find(underlined.begin(), underlined.end(), i) != underlined.end())
            FillClipped(RECT { pen, baseline + 1, pen + glyph.advance, baseline + 2 }, color);
        pen += glyph.advance;
    }
    if (m_font.underline())
        FillClipped(RECT { x, baseline + 1, x + width, baseline + 2 }, color);
    return width;
}

}

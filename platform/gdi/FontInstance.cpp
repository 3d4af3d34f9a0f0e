#include "platform/gdi/FontInstance.h"

#include "platform/gdi/FontLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace ce {

struct FontInstance::Face {
    FT_Face face { nullptr };
    bool synthetic_bold { false };
    ~Face()
    {
        if (face) {
            std::lock_guard lock(FontLibrary::Instance().freetype_mutex());
            FT_Done_Face(face);
        }
    }
};

namespace {

// The face's vertical extent in font units: the Windows ascent and descent
// of the OS/2 table, which is what Win32 sizes a cell by.
void WinExtent(FT_Face face, long& ascent, long& descent)
{
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    } else {
        ascent = face->ascender;
        descent = -face->descender;
    }
    if (ascent + descent <= 0) {
        ascent = face->units_per_EM;
        descent = 0;
    }
}

// units * ppem / units_per_em, rounded to the nearest pixel as Win32's
// MulDiv rounds.
int ScaleUnits(long units, int ppem, int units_per_em)
{
    return static_cast<int>(std::lround(static_cast<double>(units) * ppem / units_per_em));
}

}

FontInstance::FontInstance(const FaceFile& primary, const FaceFile& fallback, LONG height, bool underline)
    : m_underline(underline)
{
    FontLibrary& library = FontLibrary::Instance();
    std::lock_guard lock(library.freetype_mutex());
    auto open = [&](const FaceFile& file) -> std::unique_ptr<Face> {
        if (file.path.empty())
            return nullptr;
        FT_Face face = nullptr;
        if (FT_New_Face(static_cast<FT_Library>(library.freetype()), file.path.c_str(), file.index, &face) != 0)
            return nullptr;
        auto result = std::make_unique<Face>();
        result->face = face;
        result->synthetic_bold = file.synthetic_bold;
        return result;
    };
    m_primary = open(primary);
    if (fallback.path != primary.path || fallback.index != primary.index)
        m_fallback = open(fallback);
    if (!m_primary) {
        m_primary = std::move(m_fallback);
        if (!m_primary)
            return;
    }
    FT_Face face = m_primary->face;
    if (face->family_name)
        m_family = face->family_name;
    long win_ascent = 0;
    long win_descent = 0;
    WinExtent(face, win_ascent, win_descent);
    int units_per_em = face->units_per_EM ? face->units_per_EM : 1000;
    // A positive height is the cell, a negative one the em square; the
    // default is the size of the device's system font.
    LONG wanted = height == 0 ? 16 : height;
    if (wanted > 0)
        m_ppem = ScaleUnits(units_per_em, static_cast<int>(wanted), static_cast<int>(win_ascent + win_descent));
    else
        m_ppem = static_cast<int>(-wanted);
    m_ppem = std::max(m_ppem, 1);
    m_ascent = ScaleUnits(win_ascent, m_ppem, units_per_em);
    m_descent = ScaleUnits(win_descent, m_ppem, units_per_em);
    if (wanted > 0) {
        // The em square is a whole number of pixels, so the cell it scales
        // to can miss the height asked for by one; the cell is what the
        // caller asked for, as on the device, and the descent takes up the
        // difference so that the baseline stays where the glyphs put it.
        m_descent = std::max(0, static_cast<int>(wanted) - m_ascent);
    }
    m_internal_leading = std::max(0, m_ascent + m_descent - m_ppem);
    m_max_width = ScaleUnits(face->max_advance_width, m_ppem, units_per_em);
    FT_Set_Pixel_Sizes(face, 0, m_ppem);
    if (m_fallback)
        FT_Set_Pixel_Sizes(m_fallback->face, 0, m_ppem);
}

FontInstance::~FontInstance() = default;

void FontInstance::RenderInto(Face& face, unsigned glyph_index, Glyph& glyph)
{
    FT_Face ft = face.face;
    if (FT_Load_Glyph(ft, glyph_index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) {
        glyph.missing = true;
        return;
    }
    FT_GlyphSlot slot = ft->glyph;
    FT_Pos extra = 0;
    if (face.synthetic_bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Bold asked of a face that has no bold: thicken the outline, as
        // Windows does for a synthesised bold.
        extra = FT_MulFix(ft->units_per_EM, ft->size->metrics.y_scale) / 24;
        FT_Outline_Embolden(&slot->outline, extra);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        glyph.missing = true;
        return;
    }
    glyph.advance = static_cast<int>((slot->advance.x + extra + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.rows = static_cast<int>(slot->bitmap.rows);
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
    for (int y = 0; y < glyph.rows; ++y) {
        const unsigned char* src = slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch;
        std::copy(src, src + glyph.width, glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.width);
    }
}

const FontInstance::Glyph& FontInstance::GlyphFor(char32_t code_point)
{
    std::lock_guard lock(m_mutex);
    auto it = m_glyphs.find(code_point);
    if (it != m_glyphs.end())
        return *it->second;
    auto glyph = std::make_unique<Glyph>();
    if (!m_primary || code_point < 0x20) {
        // Control characters take no room; a font without faces draws nothing.
        glyph->missing = true;
    } else {
        std::lock_guard ft_lock(FontLibrary::Instance().freetype_mutex());
        Face* face = m_primary.get();
        unsigned index = FT_Get_Char_Index(face->face, code_point);
        if (index == 0 && m_fallback) {
            unsigned fallback_index = FT_Get_Char_Index(m_fallback->face, code_point);
            if (fallback_index != 0) {
                face = m_fallback.get();
                index = fallback_index;
            }
        }
        if (index == 0) {
            // Neither face has it: the primary face's missing-glyph box
            // would show; draw nothing but keep the room of a blank.
            glyph->missing = true;
            unsigned blank = FT_Get_Char_Index(m_primary->face, U' ');
            Glyph space;
            RenderInto(*m_primary, blank, space);
            glyph->advance = space.advance;
        } else {
            RenderInto(*face, index, *glyph);
        }
    }
    return *m_glyphs.emplace(code_point, std::move(glyph)).first->second;
}

int FontInstance::Measure(const std::u32string& text, std::size_t begin, std::size_t end)
{
    int width = 0;
    for (std::size_t i = begin; i < end && i < text.size(); ++i)
        width += GlyphFor(text[i]).advance;
    return width;
}

int FontInstance::AverageWidth()
{
    return GlyphFor(U'x').advance;
}

}

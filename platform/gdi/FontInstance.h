#pragma once

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace ce {

// One face at one pixel size, with the Korean face behind it for every
// character the face lacks, and the glyphs rendered so far. FreeType is
// reached only through this class and FontLibrary.
class FontInstance {
public:
    struct Glyph {
        int advance { 0 };
        int left { 0 }; // from the pen position to the bitmap's left
        int top { 0 };  // from the baseline up to the bitmap's top
        int width { 0 };
        int rows { 0 };
        std::vector<std::uint8_t> coverage; // 0..255, rows top-down
        bool missing { false };             // no face had it: drawn as nothing
    };

    struct FaceFile {
        std::string path;
        int index { 0 };
        bool synthetic_bold { false };
    };

    // lfHeight semantics: > 0 cell height, < 0 character height, 0 default.
    FontInstance(const FaceFile& primary, const FaceFile& fallback, LONG height, bool underline);
    ~FontInstance();
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    bool valid() const { return m_primary != nullptr; }
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    int height() const { return m_ascent + m_descent; }
    int internal_leading() const { return m_internal_leading; }
    int ppem() const { return m_ppem; }
    bool underline() const { return m_underline; }
    const std::string& family() const { return m_family; }

    // The glyph of one code point; the reference stays valid for the
    // instance's life.
    const Glyph& GlyphFor(char32_t code_point);

    // Width of a run of code points in pixels.
    int Measure(const std::u32string& text, std::size_t begin, std::size_t end);

    // Average and widest advance, for the text metrics.
    int AverageWidth();
    int MaxWidth() const { return m_max_width; }

private:
    struct Face;
    void RenderInto(Face& face, unsigned glyph_index, Glyph& glyph);

    std::unique_ptr<Face> m_primary;
    std::unique_ptr<Face> m_fallback;
    int m_ppem { 0 };
    int m_ascent { 0 };
    int m_descent { 0 };
    int m_internal_leading { 0 };
    int m_max_width { 0 };
    bool m_underline { false };
    std::string m_family;
    std::mutex m_mutex;
    std::unordered_map<char32_t, std::unique_ptr<Glyph>> m_glyphs;
};

}

#pragma once

#include "platform/gdi/FontInstance.h"

#include <string>
#include <vector>

namespace ce {

// How DrawText cuts a text into lines, as Win32 lays it out: CR and LF
// break lines unless DT_SINGLELINE (CRLF and LFCR count once, a leading
// break gives an empty first line, a trailing one adds none); with
// DT_WORDBREAK an overflowing line breaks after the last word that fits and
// one blank at the break is swallowed; a word wider than the line is not
// split but keeps a line of its own.
class TextLayout {
public:
    struct Line {
        std::size_t begin { 0 };
        std::size_t end { 0 };
        int width { 0 };
    };

    TextLayout(FontInstance& font, const std::u32string& text, UINT format, int max_width);

    const std::vector<Line>& lines() const { return m_lines; }

    // The text without its prefix marks ("&&" is one "&", a lone "&" goes),
    // and the position of the character each mark underlined.
    static std::u32string StripPrefixes(const std::u32string& text, std::vector<std::size_t>& underlined);

private:
    void AddParagraph(std::size_t begin, std::size_t end);
    void AddLine(std::size_t begin, std::size_t end);

    FontInstance& m_font;
    const std::u32string& m_text;
    UINT m_format { 0 };
    int m_max_width { 0 };
    std::vector<Line> m_lines;
};

}

#include "platform/gdi/TextLayout.h"

namespace ce {

TextLayout::TextLayout(FontInstance& font, const std::u32string& text, UINT format, int max_width)
    : m_font(font)
    , m_text(text)
    , m_format(format)
    , m_max_width(max_width)
{
    if (format & DT_SINGLELINE) {
        AddLine(0, text.size());
        return;
    }
    std::size_t begin = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t c = text[i];
        if (c != U'\r' && c != U'\n') {
            ++i;
            continue;
        }
        AddParagraph(begin, i);
        // A CR LF or LF CR pair is one break; two of the same are two.
        std::size_t next = i + 1;
        if (next < text.size() && (text[next] == U'\r' || text[next] == U'\n') && text[next] != c)
            ++next;
        begin = i = next;
    }
    if (begin < text.size() || m_lines.empty())
        AddParagraph(begin, text.size());
}

void TextLayout::AddLine(std::size_t begin, std::size_t end)
{
    m_lines.push_back(Line { begin, end, m_font.Measure(m_text, begin, end) });
}

void TextLayout::AddParagraph(std::size_t begin, std::size_t end)
{
    if (!(m_format & DT_WORDBREAK)) {
        AddLine(begin, end);
        return;
    }
    bool drop_trailing_blank = (m_format & (DT_CENTER | DT_RIGHT)) != 0;
    while (true) {
        // How many characters fit on this line.
        int width = 0;
        std::size_t fit = begin;
        while (fit < end) {
            int advance = m_font.GlyphFor(m_text[fit]).advance;
            if (width + advance > m_max_width)
                break;
            width += advance;
            ++fit;
        }
        if (fit >= end) {
            AddLine(begin, end);
            return;
        }
        std::size_t line_end;
        std::size_t next;
        if (m_text[fit] == U' ') {
            // The overflow falls on a blank: the line ends there and the
            // blank is swallowed.
            line_end = fit;
            next = fit + 1;
        } else {
            std::size_t blank = fit;
            while (blank > begin && m_text[blank - 1] != U' ')
                --blank;
            if (blank > begin) {
                // Break after the last word that fits, swallowing one blank.
                line_end = blank - 1;
                next = blank;
            } else {
                // A word wider than the line: it keeps a line of its own
                // and is clipped.
                line_end = fit;
                while (line_end < end && m_text[line_end] != U' ')
                    ++line_end;
                next = line_end < end ? line_end + 1 : end;
            }
        }
        std::size_t shown_end = line_end;
        if (drop_trailing_blank && shown_end > begin && m_text[shown_end - 1] == U' ')
            --shown_end;
        AddLine(begin, shown_end);
        begin = next;
        if (begin >= end)
            return;
    }
}

std::u32string TextLayout::StripPrefixes(const std::u32string& text, std::vector<std::size_t>& underlined)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'&') {
            if (i + 1 < text.size() && text[i + 1] == U'&') {
                out.push_back(U'&');
                ++i;
                continue;
            }
            if (i + 1 < text.size())
                underlined.push_back(out.size());
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

}

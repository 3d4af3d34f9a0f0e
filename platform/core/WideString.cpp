/*
 * Compares, re-cases and converts UTF-16 text, one code unit at a time and without any locale. Two
 * range tests decide which units are letters, and fixed offsets move a letter between cases; the
 * case-blind comparisons all go through the upper-case folding, so they agree on what is equal.
 * The UTF-8 conversions put a replacement character where input is malformed instead of failing.
 * The functions keep no state between calls.
 */
#include "platform/core/WideString.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The ranges skip U+00D7, the multiplication sign, and U+03A2, which is unassigned: both sit among
// the capitals without being letters.
bool IsUpperLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        || (c >= 0x400 && c <= 0x42F);
}

// Mirrors IsUpperLetter without U+00F7, the division sign, and U+03C2, the final sigma, which
// would otherwise fold to the unassigned U+03A2.
bool IsLowerLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        || (c >= 0x430 && c <= 0x45F);
}

char16_t ToLower(char16_t c)
{
    if (!IsUpperLetter(c))
        return c;
    // Cyrillic U+0400 to U+040F lie 0x50 below their small letters (U+0401 gives U+0451); the
    // other ranges are 0x20 apart.
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 0x50);
    return static_cast<char16_t>(c + 0x20);
}

}

int lstrlenW(LPCWSTR text)
{
    return static_cast<int>(ce::WideLength(text));
}

// Orders by code unit value, not by dictionary; null compares as empty text.
int lstrcmpW(LPCWSTR a, LPCWSTR b)
{
    ce::WStringView left = a ? ce::WStringView(a) : ce::WStringView();
    ce::WStringView right = b ? ce::WStringView(b) : ce::WStringView();
    int result = left.compare(right);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// Folding to capitals also settles the order against the signs between the cases: "_" (0x5F) sorts
// after "a", which is compared as 0x41.
int lstrcmpiW(LPCWSTR a, LPCWSTR b)
{
    ce::WString left = ce::FoldedCopy(a ? ce::WStringView(a) : ce::WStringView());
    ce::WString right = ce::FoldedCopy(b ? ce::WStringView(b) : ce::WStringView());
    int result = left.compare(right);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

namespace ce {

std::size_t WideLength(LPCWSTR text)
{
    return text ? std::char_traits<char16_t>::length(text) : 0;
}

std::string Utf8FromWide(WStringView text)
{
    // Every unit gives at most three bytes, and a pair of them four: the
    // bytes are written into room for the most, then cut to what they
    // took, rather than appended one at a time.
    std::string out(text.size() * 3, '\0');
    char* at = out.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            *at++ = static_cast<char>(c);
            continue;
        }
        // The bound on i + 1 is tested before the next unit is read, so a high surrogate ending
        // the text falls through to the replacement. D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // U+1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        if (c < 0x800) {
            *at++ = static_cast<char>(0xC0 | (c >> 6));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *at++ = static_cast<char>(0xE0 | (c >> 12));
            *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *at++ = static_cast<char>(0xF0 | (c >> 18));
            *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
}

WString WideFromUtf8(std::string_view text)
{
    WString out;
    // Enough for any input: no sequence yields more units than it has bytes.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        char32_t c = 0;
        std::size_t length = 0;
        if (lead < 0x80) {
            c = lead;
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            c = lead & 0x1F;
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            c = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            c = lead & 0x07;
            length = 4;
        }
        // Length 0 marks a byte that cannot start a sequence; a sequence cut off by the end of the
        // text is refused before its bytes are read.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (next & 0x3F);
        }
        if (valid) {
            // Two-byte forms need no test here, as leads C0 and C1 were already refused.
            bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
            bool surrogate = c >= 0xD800 && c <= 0xDFFF;
            valid = !overlong && !surrogate && c <= 0x10FFFF;
        }
        // Only one byte is skipped, so a good character after a broken sequence survives: E2 82 41
        // gives two replacements, then "A".
        if (!valid) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += length;
    }
    return out;
}

// Maps one unit to one unit, so folded text keeps its length; EqualsIgnoreCase relies on this when
// it rejects differing sizes first.
char16_t FoldCase(char16_t c)
{
    if (!IsLowerLetter(c))
        return c;
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 0x50);
    return static_cast<char16_t>(c - 0x20);
}

bool EqualsIgnoreCase(WStringView a, WStringView b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

WString FoldedCopy(WStringView text)
{
    WString out(text);
    for (char16_t& c : out)
        c = FoldCase(c);
    return out;
}

WString LowerCaseCopy(WStringView text)
{
    WString out(text);
    for (char16_t& c : out)
        c = ToLower(c);
    return out;
}

}

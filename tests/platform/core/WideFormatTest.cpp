/*
 * Formats UTF-16 text with printf-style conversions and compares each result with a literal,
 * including the odd cases of missing arguments, null text and unknown conversions.
 */
#include "platform/core/WideFormat.h"

#include <gtest/gtest.h>

namespace {

// `actual` is already formatted when the table is built, so every conversion runs before the first
// comparison.
struct FormatCase {
    const char* what;
    ce::WString actual;
    ce::WString expected;
};

TEST(WideFormat, FormatsEveryConversionTheLogLinesUse)
{
    const WCHAR wide_name[] = u"VXRoad\\Map\\SDI\\TSdiPart.dat";
    // The bytes C7 D1 are a single character in the Korean code page, hence U+D55C. 0xFFFFFFFF
    // under %d is read as a signed 32-bit number and gives -1. The star takes the first argument,
    // 4, as the width and leaves 5 as the value.
    const FormatCase cases[] = {
        { "signed", ce::FormatW(u"[%d]", -42), u"[-42]" },
        { "zero padded year", ce::FormatW(u"%04d", 7), u"0007" },
        { "zero padded field", ce::FormatW(u"%02d%02d", 3, 12), u"0312" },
        { "unsigned", ce::FormatW(u"%u", 0xFFFFFFFFu), u"4294967295" },
        { "hex", ce::FormatW(u"%x", 0x4u), u"4" },
        { "hex upper padded", ce::FormatW(u"%08X", 0xBEEFu), u"0000BEEF" },
        { "wide string", ce::FormatW(u"[%s]", wide_name), u"[VXRoad\\Map\\SDI\\TSdiPart.dat]" },
        { "narrow string in the code page", ce::FormatW(u"%s", "\xC7\xD1"), u"\uD55C" },
        { "character", ce::FormatW(u"%c", u'='), u"=" },
        { "left aligned", ce::FormatW(u"%-5d|", 42), u"42   |" },
        { "right aligned text", ce::FormatW(u"%5s", u"ab"), u"   ab" },
        { "percent", ce::FormatW(u"100%%"), u"100%" },
        { "a DWORD shown with %d is 32 bits", ce::FormatW(u"%d", 0xFFFFFFFFu), u"-1" },
        { "missing argument", ce::FormatW(u"[%d][%s]"), u"[0][]" },
        { "null text", ce::FormatW(u"%s", static_cast<LPCWSTR>(nullptr)), u"(null)" },
        { "64-bit", ce::FormatW(u"%I64u", 0x100000000ull), u"4294967296" },
        { "precision cuts text", ce::FormatW(u"%.3s", u"abcdef"), u"abc" },
        { "star width", ce::FormatW(u"%*d", 4, 5), u"   5" },
        { "record line",
            ce::FormatW(u"\r\n%s (%d)\r\n\t CD[%04d%02d%02d %02d%02d%02d] %s", u"VXRoad\\a.dat", 1024, 2026, 1, 2, 3, 4,
                5, u""),
            u"\r\nVXRoad\\a.dat (1024)\r\n\t CD[20260102 030405] " },
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(WideFormat, UnknownConversionIsWrittenAsItStands)
{
    // The unknown %q uses up no argument, so the 1 is still there for %d.
    EXPECT_EQ(ce::FormatW(u"%q%d", 1), u"%q1");
    EXPECT_EQ(ce::FormatW(u"end%"), u"end%");
}

}

/*
 * Draws and measures text through the Win32-style font and text calls on small in-memory canvases,
 * then checks the metrics, the returned heights, the inked pixels and two golden pictures. A test
 * makes a canvas, selects a font into its device context for the length of the test, sets colours
 * and mode, calls the text function and reads the surface back. The canvas has to be declared
 * before the font, because the font's destructor still uses the context. The line-breaking cases
 * go past the drawing calls and run the layout class on widths measured in the selected font, so
 * they don't depend on one font's exact widths.
 */
#include "Canvas.h"
#include "GoldenImage.h"

#include "platform/core/WideString.h"
#include "platform/gdi/FontInstance.h"
#include "platform/gdi/FontLibrary.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/TextLayout.h"
#include "platform/gdi/TextRenderer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testing_support::Canvas;
using testing_support::MatchesGolden;

std::string Golden(const std::string& name)
{
    return std::string(GDI_TEST_DIR) + "/golden/" + name;
}

// The launcher's fonts: the face it names is not on the host.
LOGFONTW LauncherFont(LONG height, LONG weight, LONG escapement = 0)
{
    // Starting from zeros leaves the fields not set below at 0 and the rest of the face name
    // empty.
    LOGFONTW font {};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfEscapement = escapement;
    font.lfCharSet = JOHAB_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    const char16_t face[] = u"모리스_으뜸b";
    // sizeof counts the closing nul too: seven characters and the nul are 8 units, or 16 bytes.
    std::memcpy(font.lfFaceName, face, sizeof face);
    return font;
}

// Selects a font for the life of the object.
class SelectedFont {
public:
    // Members are initialised in the order they are declared, so m_font has to stay before m_old:
    // the font must exist when it is selected. SelectObject hands back the font that was there,
    // which the destructor needs.
    SelectedFont(HDC dc, const LOGFONTW& logfont)
        : m_dc(dc)
        , m_font(CreateFontIndirectW(&logfont))
        , m_old(SelectObject(dc, m_font))
    {
    }
    // The old font goes back first, because a GDI object must not be deleted while a device
    // context still has it selected.
    ~SelectedFont()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_font);
    }
    // A copy would restore the old font and delete the same handle a second time.
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;

    // Goes from the handle through the object table to the realised font, so a test can ask for
    // its family, pixel size and glyphs, which the Win32 calls here don't show.
    std::shared_ptr<ce::FontInstance> instance()
    {
        return ce::GdiObjectTable::Instance().Get<ce::FontObject>(m_font)->Instance();
    }

private:
    HDC m_dc;
    HFONT m_font;
    HGDIOBJ m_old;
};

// The box around every pixel that is not the background.
RECT InkBox(const ce::Surface& surface, std::uint32_t background)
{
    // The box starts inside out, so the first inked pixel sets all four sides. Right and bottom
    // are exclusive: a single pixel at (3, 4) gives { 3, 4, 4, 5 }. With no ink the box stays as
    // it is here, and a right side of -1 means nothing was drawn.
    RECT box { surface.width(), surface.height(), -1, -1 };
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            if (surface.Pixel(x, y) != background) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        }
    }
    return box;
}

TEST(Fonts, AMissingFaceFallsBackToAKoreanFaceInTheAskedWeight)
{
    Canvas canvas(10, 10, RGB(0, 0, 0));
    SelectedFont font(canvas.dc(), LauncherFont(30, FW_BOLD));
    auto instance = font.instance();
    ASSERT_TRUE(instance && instance->valid());
    // A search for part of the name, so any family with "Nanum" in its name passes.
    EXPECT_NE(instance->family().find("Nanum"), std::string::npos) << instance->family();
    for (char32_t hangul : { U'가', U'카', U'드', U'습', U'니', U'다' }) {
        const auto& glyph = instance->GlyphFor(hangul);
        EXPECT_FALSE(glyph.missing);
        EXPECT_GT(glyph.width * glyph.rows, 0) << "no box, a real glyph";
    }
}

// Heights the launcher and its peers ask for, and sizes around them whose
// em square falls between two whole pixels.
struct HeightCase {
    // Kept positive in the table; the second test below negates it to ask for a character height.
    LONG height;
    LONG weight;
};

class FontHeight : public ::testing::TestWithParam<HeightCase> {};

// A positive lfHeight asks for the cell, internal leading included. At 20 the metrics must say 20,
// and the em square is 20 less the leading.
TEST_P(FontHeight, APositiveHeightIsTheWholeCell)
{
    Canvas canvas(10, 10, RGB(0, 0, 0));
    SelectedFont font(canvas.dc(), LauncherFont(GetParam().height, GetParam().weight));
    TEXTMETRICW metrics {};
    ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &metrics));
    EXPECT_EQ(metrics.tmHeight, GetParam().height);
    EXPECT_EQ(metrics.tmAscent + metrics.tmDescent, metrics.tmHeight);
    EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, font.instance()->ppem())
        << "the leading is what the em square leaves";
    EXPECT_EQ(metrics.tmWeight, GetParam().weight);
}

// A negative lfHeight asks for the em square alone. At -20 the font has 20 pixels per em and the
// cell is 20 plus the leading, so it comes out taller than the same number asked for as positive.
TEST_P(FontHeight, ANegativeHeightIsTheCharacterWithTheLeadingOnTop)
{
    Canvas canvas(10, 10, RGB(0, 0, 0));
    SelectedFont font(canvas.dc(), LauncherFont(-GetParam().height, GetParam().weight));
    TEXTMETRICW metrics {};
    ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &metrics));
    EXPECT_EQ(font.instance()->ppem(), GetParam().height);
    EXPECT_EQ(metrics.tmHeight, GetParam().height + metrics.tmInternalLeading);
    EXPECT_GT(metrics.tmInternalLeading, 0);
}

const HeightCase kHeightCases[] = {
    { 8, FW_NORMAL },
    { 12, FW_NORMAL },
    { 16, FW_NORMAL },
    { 18, FW_NORMAL },
    { 20, FW_NORMAL },
    { 22, FW_BOLD },
    { 24, FW_NORMAL },
    { 30, FW_BOLD },
    { 33, FW_NORMAL },
    { 40, FW_BOLD },
    { 48, FW_NORMAL },
};

// Gives names such as Height30Bold and Height12. Names within a suite must be unique, so a new row
// may not repeat both the height and the boldness of another.
INSTANTIATE_TEST_SUITE_P(Heights, FontHeight, ::testing::ValuesIn(kHeightCases), [](const auto& info) {
    return "Height" + std::to_string(info.param.height) + (info.param.weight == FW_BOLD ? "Bold" : "");
});

TEST(Fonts, AnInstalledLatinFaceStillShowsHangulThroughTheKoreanFace)
{
    Canvas canvas(10, 10, RGB(0, 0, 0));
    LOGFONTW logfont = LauncherFont(20, FW_NORMAL);
    const char16_t face[] = u"DejaVu Sans";
    std::memset(logfont.lfFaceName, 0, sizeof logfont.lfFaceName);
    std::memcpy(logfont.lfFaceName, face, sizeof face);
    SelectedFont font(canvas.dc(), logfont);
    auto instance = font.instance();
    // The instance keeps the name of the Latin face even though the Hangul glyph asked for next
    // comes from another one.
    EXPECT_EQ(instance->family(), "DejaVu Sans");
    EXPECT_FALSE(instance->GlyphFor(U'한').missing);
}

// Once the host's families are listed ahead (as a program on a screen has
// them listed), a family is looked up in that list, in any case: one the
// host has is still its own face, one it lacks is the Korean face.
TEST(Fonts, FamiliesListedAheadGiveTheFacesAMatchGives)
{
    // Has to run before the fonts below are created, so that their families are looked up in the
    // list.
    ce::FontLibrary::Instance().FindKoreanFaces();
    struct Case {
        const char16_t* family;
        LONG height;
        const char* expected;
    };
    // The first name differs from the installed one in case alone. Heights 21 and 23 are asked for
    // nowhere else in this file, so neither row repeats another test's font request.
    const Case cases[] = { { u"dejavu SANS", 21, "DejaVu Sans" }, { u"No Such Family", 23, "Nanum" } };
    for (const Case& c : cases) {
        Canvas canvas(10, 10, RGB(0, 0, 0));
        LOGFONTW logfont = LauncherFont(c.height, FW_NORMAL);
        std::memset(logfont.lfFaceName, 0, sizeof logfont.lfFaceName);
        // Copies the characters without their nul; the zeros written just before end the name.
        std::memcpy(logfont.lfFaceName, c.family, std::char_traits<char16_t>::length(c.family) * sizeof(char16_t));
        SelectedFont font(canvas.dc(), logfont);
        auto instance = font.instance();
        ASSERT_TRUE(instance && instance->valid());
        EXPECT_NE(instance->family().find(c.expected), std::string::npos) << instance->family();
    }
}

TEST(DrawText, CentredSingleLineLikeTheVolumeNumber)
{
    // The volume number's rectangle on the home screen, moved to the origin.
    Canvas canvas(65, 49, RGB(40, 40, 40));
    SelectedFont font(canvas.dc(), LauncherFont(30, FW_BOLD));
    SetTextColor(canvas.dc(), RGB(255, 165, 0));
    SetBkMode(canvas.dc(), TRANSPARENT);
    RECT rect { 0, 0, 65, 49 };
    int height = DrawTextW(canvas.dc(), u"10", -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    EXPECT_GT(height, 0);
    // 40 is 0x28, so this is the canvas's own grey as a surface pixel.
    RECT ink = InkBox(canvas.surface(), 0x282828);
    // Compares the gap on the left with the gap on the right. Ink from 20 to 46 leaves 20 and 19,
    // a difference of 1; two pixels are allowed because glyphs don't fill their cells evenly.
    EXPECT_LE(std::abs((ink.left - 0) - (65 - ink.right)), 2) << "centred across";
    // A 30-pixel cell centred in 49 rows starts near row 9 and ends near row 39. The limits leave
    // more than 5 empty rows above and below, so text set at the top or bottom fails.
    EXPECT_GT(ink.top, 5);
    EXPECT_LT(ink.bottom, 44);
    EXPECT_TRUE(MatchesGolden(canvas.surface(), Golden("volume_number.png"), 40));
}

TEST(DrawText, ACentredSingleLineWiderThanItsRectangleOverflowsAndIsCutOnBothSides)
{
    const char16_t text[] = u"WWWWWWWWWWWWWWWW";
    RECT rect { 100, 0, 200, 40 };
    Canvas centred(300, 40, RGB(0, 0, 0));
    SelectedFont font(centred.dc(), LauncherFont(20, FW_NORMAL));
    SetTextColor(centred.dc(), RGB(255, 255, 255));
    SetBkMode(centred.dc(), TRANSPARENT);
    SIZE extent {};
    ASSERT_TRUE(GetTextExtentPoint32W(centred.dc(), text, 16, &extent));
    // The rectangle is 100 wide, so more than 160 means over 30 pixels hang out on each side,
    // enough to show a cut at both edges.
    ASSERT_GT(extent.cx, 160) << "wider than the rectangle on both sides";
    DrawTextW(centred.dc(), text, -1, &rect, DT_SINGLELINE | DT_CENTER);

    // The same text placed by hand where Windows centres it, unclipped,
    // then cut to the rectangle.
    Canvas placed(300, 40, RGB(0, 0, 0));
    SelectedFont placed_font(placed.dc(), LauncherFont(20, FW_NORMAL));
    SetTextColor(placed.dc(), RGB(255, 255, 255));
    SetBkMode(placed.dc(), TRANSPARENT);
    // For an extent of 180 the left edge is (100 + 200 - 180) / 2 = 60, and the text runs to 240,
    // which is 40 past each side of the rectangle.
    RECT at { (rect.left + rect.right - extent.cx) / 2, 0, 300, 40 };
    DrawTextW(placed.dc(), text, -1, &at, DT_SINGLELINE | DT_LEFT | DT_NOCLIP);

    int differences = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 300; ++x) {
            bool inside = x >= rect.left && x < rect.right;
            std::uint32_t expected = inside ? placed.surface().Pixel(x, y) : 0u;
            // Counting, rather than checking each pixel, gives one failure that says how many
            // differ.
            differences += centred.surface().Pixel(x, y) != expected ? 1 : 0;
        }
    }
    EXPECT_EQ(differences, 0);
    RECT ink = InkBox(centred.surface(), 0);
    // Ink in the very first and last column of the rectangle shows that the text really crosses
    // both edges and was not shifted or shortened to fit.
    EXPECT_EQ(ink.left, rect.left) << "cut on the left";
    EXPECT_EQ(ink.right, rect.right) << "cut on the right";
}

TEST(DrawText, WordBrokenKoreanTextLikeThePopup)
{
    // The popup's text rectangle, moved to the origin.
    Canvas canvas(424, 120, RGB(0, 0, 90));
    // The escapement of 1 is a tenth of a degree; the golden picture is of text asked for with it.
    SelectedFont font(canvas.dc(), LauncherFont(33, FW_NORMAL, 1));
    SetTextColor(canvas.dc(), RGB(255, 255, 255));
    SetBkMode(canvas.dc(), TRANSPARENT);
    RECT rect { 0, 0, 424, 120 };
    const char16_t text[] = u"\r\n내비게이션 프로그램을 실행할 수 없습니다. 메모리 카드를 확인하여 주십시오.";
    DrawTextW(canvas.dc(), text, -1, &rect, DT_WORDBREAK);
    TEXTMETRICW metrics {};
    GetTextMetricsW(canvas.dc(), &metrics);
    // A surface pixel is 0xRRGGBB while a COLORREF keeps red in its low byte, so RGB(0, 0, 90) is
    // looked for here as 0x00005A.
    RECT ink = InkBox(canvas.surface(), 0x00005A);
    // The cell is 33 high, so ink may not start above row 29; text on the first line would start
    // well above that.
    EXPECT_GE(ink.top, metrics.tmHeight - 4) << "the leading line break leaves the first line empty";
    EXPECT_LE(ink.right, 424);
    EXPECT_TRUE(MatchesGolden(canvas.surface(), Golden("popup_text.png"), 40));
}

// No SetBkMode call is made: a new device context is opaque by default, and this test relies on
// it.
TEST(DrawText, OpaqueModeFillsTheCellsWithTheBackgroundColour)
{
    Canvas canvas(60, 30, RGB(0, 0, 0));
    SelectedFont font(canvas.dc(), LauncherFont(20, FW_NORMAL));
    SetBkColor(canvas.dc(), RGB(0, 0, 255));
    SetTextColor(canvas.dc(), RGB(255, 255, 255));
    RECT rect { 0, 0, 60, 30 };
    DrawTextW(canvas.dc(), u"ab", -1, &rect, DT_LEFT | DT_NOPREFIX);
    EXPECT_EQ(canvas.surface().Pixel(0, 0), 0x0000FFu);
    // One line of 20 rows ends at row 19, so row 29 must keep the canvas's black.
    EXPECT_EQ(canvas.surface().Pixel(59, 29), 0u) << "outside the text's cells";
}

TEST(DrawText, OutputStopsAfterTheFirstLineCrossingTheBottom)
{
    Canvas canvas(200, 100, RGB(0, 0, 0));
    SelectedFont font(canvas.dc(), LauncherFont(20, FW_NORMAL));
    SetTextColor(canvas.dc(), RGB(255, 255, 255));
    SetBkMode(canvas.dc(), TRANSPARENT);
    RECT rect { 0, 0, 200, 30 };
    int height = DrawTextW(canvas.dc(), u"one\ntwo\nthree\nfour", -1, &rect, DT_LEFT);
    // Lines start at rows 0, 20 and 40. The third would start below 30 and is left out, while the
    // second counts with its full height although its ink is clipped.
    EXPECT_EQ(height, 40) << "two lines of 20: the second crosses 30 and is the last";
    RECT ink = InkBox(canvas.surface(), 0);
    EXPECT_LE(ink.bottom, 30) << "clipped to the rectangle";
}

TEST(DrawText, CalcRectMeasuresWithoutDrawing)
{
    Canvas canvas(100, 100, RGB(0, 0, 0));
    SelectedFont font(canvas.dc(), LauncherFont(20, FW_NORMAL));
    RECT rect { 10, 10, 100, 100 };
    int height = DrawTextW(canvas.dc(), u"a\nbb", -1, &rect, DT_CALCRECT);
    EXPECT_EQ(height, 40);
    // The top stays at 10 and two lines of 20 are added. The right side is moved to the text's
    // width as well.
    EXPECT_EQ(rect.bottom, 50);
    EXPECT_GT(rect.right, 10);
    EXPECT_EQ(InkBox(canvas.surface(), 0).right, -1);
}

// Line layout with widths measured in the font itself.
struct LayoutCase {
    const char* name;
    const char16_t* text;
    UINT format;
    const char16_t* fits; // the rectangle is exactly as wide as this text
    // What each line must hold, without the break or blank that ended it.
    std::vector<std::u16string> lines;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, BreaksLinesAsWin32Does)
{
    Canvas canvas(10, 10, RGB(0, 0, 0));
    SelectedFont font(canvas.dc(), LauncherFont(20, FW_NORMAL));
    auto instance = font.instance();
    const LayoutCase& param = GetParam();
    std::u32string fits = ce::CodePointsFromWide(param.fits, std::char_traits<char16_t>::length(param.fits));
    // The width comes from the same font the layout uses, so a case says "as wide as this text"
    // and holds whatever the glyphs measure.
    int width = instance->Measure(fits, 0, fits.size());
    std::u32string text = ce::CodePointsFromWide(param.text, std::char_traits<char16_t>::length(param.text));
    ce::TextLayout layout(*instance, text, param.format, width);
    std::vector<std::u16string> lines;
    for (const auto& line : layout.lines()) {
        std::u16string out;
        // A line is a half-open range of code points in `text`. Each is narrowed to one UTF-16
        // unit, so case texts must stay within the Basic Multilingual Plane.
        for (std::size_t i = line.begin; i < line.end; ++i)
            out.push_back(static_cast<char16_t>(text[i]));
        lines.push_back(out);
    }
    EXPECT_EQ(lines, param.lines);
}

// Two different break characters side by side are one break, two equal ones are two: "a\n\nb\r\rc"
// gives a, empty, b, empty, c. In the swallowed blank case "aa " fits with its blank, yet the line
// is "aa" and the next starts at "bb".
const LayoutCase kLayoutCases[] = {
    { "LeadingBreakGivesAnEmptyFirstLine", u"\r\nabc", DT_WORDBREAK, u"abcdef", { u"", u"abc" } },
    { "CrLfAndLfCrCountOnce", u"a\r\nb\n\rc", 0, u"abc", { u"a", u"b", u"c" } },
    { "TwoOfTheSameBreakTwice", u"a\n\nb\r\rc", 0, u"abc", { u"a", u"", u"b", u"", u"c" } },
    { "TrailingBreakAddsNoLine", u"a\r\n", 0, u"abc", { u"a" } },
    { "BreaksWithoutWordBreakToo", u"ab\ncd", 0, u"a", { u"ab", u"cd" } },
    { "BreakAfterTheLastWordThatFits", u"aa bb cc", DT_WORDBREAK, u"aa bb", { u"aa bb", u"cc" } },
    { "OneBlankAtTheBreakIsSwallowed", u"aa bb", DT_WORDBREAK, u"aa ", { u"aa", u"bb" } },
    { "AWordWiderThanTheLineKeepsALineOfItsOwn", u"a wwwwwwwww b", DT_WORDBREAK, u"a ww",
        { u"a", u"wwwwwwwww", u"b" } },
    { "SingleLineIgnoresBreaks", u"a\r\nb", DT_SINGLELINE, u"a", { u"a\r\nb" } },
    { "HangulBreaksAtBlanks", u"메모리 카드를 확인", DT_WORDBREAK, u"메모리 카드를", { u"메모리 카드를", u"확인" } },
};

INSTANTIATE_TEST_SUITE_P(
    Cases, Layout, ::testing::ValuesIn(kLayoutCases), [](const auto& info) { return std::string(info.param.name); });

}

/*
 * Pins the system colours and their shared brushes. The table feeds a parameterised test that
 * looks up the colour, fetches the brush, tries to delete it and then paints with it on a Canvas.
 * The plain tests cover indexes given without their flag and indexes that name no colour.
 */
#include "Canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::Canvas;

struct SystemColorCase {
    const char* name;
    int index;
    COLORREF color;
};

class SystemColor : public ::testing::TestWithParam<SystemColorCase> {};

TEST_P(SystemColor, HasItsColourAndAStockBrushThatPaintsIt)
{
    const SystemColorCase& param = GetParam();
    EXPECT_EQ(GetSysColor(param.index), param.color);
    HBRUSH brush = GetSysColorBrush(param.index);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(GetSysColorBrush(param.index), brush) << "one brush, shared";
    // The call reports success yet must leave the brush alive, because other callers hold the same
    // handle. The painting below uses it after this call.
    EXPECT_TRUE(DeleteObject(brush));
    ASSERT_EQ(GetObjectType(brush), OBJ_BRUSH) << "a stock brush outlives DeleteObject";

    // This background occurs nowhere in the table, so a matching pixel can only come from
    // FillRect.
    Canvas canvas(4, 4, RGB(1, 2, 3));
    RECT all { 0, 0, 4, 4 };
    FillRect(canvas.dc(), &all, brush);
    EXPECT_EQ(GetPixel(canvas.dc(), 2, 2), param.color);
}

const SystemColorCase kSystemColors[] = {
    { "Window", COLOR_WINDOW, RGB(255, 255, 255) },
    { "WindowText", COLOR_WINDOWTEXT, RGB(0, 0, 0) },
    { "ButtonFace", COLOR_BTNFACE, RGB(192, 192, 192) },
    { "ButtonShadow", COLOR_BTNSHADOW, RGB(128, 128, 128) },
    { "Highlight", COLOR_HIGHLIGHT, RGB(0, 0, 128) },
    { "HighlightText", COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255) },
    { "GrayText", COLOR_GRAYTEXT, RGB(128, 128, 128) },
    { "Static", COLOR_STATIC, RGB(192, 192, 192) },
};

INSTANTIATE_TEST_SUITE_P(Indexes, SystemColor, ::testing::ValuesIn(kSystemColors),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemColors, TheBareNumberOfAnIndexNamesTheSameColour)
{
    // Clearing the flag leaves the plain index, which must lead to the same colour and the very
    // same brush handle.
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT & ~SYS_COLOR_INDEX_FLAG), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetSysColorBrush(COLOR_WINDOW & ~SYS_COLOR_INDEX_FLAG), GetSysColorBrush(COLOR_WINDOW));
}

TEST(SystemColors, AnIndexThatNamesNoColourHasNeitherColourNorBrush)
{
    // Zero is also the value of black, as WindowText shows, so only the null brush tells an
    // unknown index from a black one.
    for (int index : { -1, 29, 29 | SYS_COLOR_INDEX_FLAG, 0x7FFFFFFF }) {
        EXPECT_EQ(GetSysColor(index), 0u) << index;
        EXPECT_EQ(GetSysColorBrush(index), nullptr) << index;
    }
}

}

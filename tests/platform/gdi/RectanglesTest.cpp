/*
 * Checks the rectangle functions and the unpacking of pointer coordinates against fixed numbers.
 * The tables rest on one rule: left and top belong to a rectangle, right and bottom do not, so a
 * rectangle without positive width and height is empty. No window or DC is needed, and Edges turns
 * a RECT into a tuple so that gtest can compare its four sides at once.
 */
#include "platform/gdi/GdiApi.h"
#include "platform/window/WindowTypes.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

auto Edges(const RECT& rect)
{
    return std::make_tuple(rect.left, rect.top, rect.right, rect.bottom);
}

TEST(Rectangles, APointIsInsideFromTheLeftAndTopEdgesUpToButNotIncludingTheRightAndBottomOnes)
{
    const RECT button { 10, 20, 40, 60 };
    struct Case {
        POINT point;
        BOOL inside;
    };
    // The corners decide: for x from 10 up to 40, 39 is the last column inside; for y from 20 up
    // to 60, 59 is the last row.
    const Case cases[] = {
        { { 10, 20 }, TRUE },
        { { 39, 59 }, TRUE },
        { { 40, 20 }, FALSE },
        { { 10, 60 }, FALSE },
        { { 9, 30 }, FALSE },
        { { 20, 19 }, FALSE },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PtInRect(&button, c.point), c.inside) << c.point.x << "," << c.point.y;
    EXPECT_FALSE(PtInRect(nullptr, POINT { 0, 0 }));
    // The width is 5 - 5 = 0, so even its own top left corner is outside.
    const RECT empty { 5, 5, 5, 9 };
    EXPECT_FALSE(PtInRect(&empty, POINT { 5, 5 })) << "an empty rectangle holds no point";
}

TEST(Rectangles, IntersectionAndUnionLeaveEmptyRectanglesOut)
{
    struct Case {
        RECT a;
        RECT b;
        BOOL intersects;
        RECT intersection;
        BOOL united;
        RECT union_rect;
    };
    // In the second case the rectangles only touch at x = 10, which the first excludes, so they
    // share nothing but still unite to 0..20. The last pair has an inverted rectangle and a
    // zero-sized one, and both count as empty.
    const Case cases[] = {
        { { 0, 0, 10, 10 }, { 5, 5, 20, 20 }, TRUE, { 5, 5, 10, 10 }, TRUE, { 0, 0, 20, 20 } },
        { { 0, 0, 10, 10 }, { 10, 0, 20, 10 }, FALSE, { 0, 0, 0, 0 }, TRUE, { 0, 0, 20, 10 } },
        { { 0, 0, 10, 10 }, { 30, 30, 30, 40 }, FALSE, { 0, 0, 0, 0 }, TRUE, { 0, 0, 10, 10 } },
        { { 8, 8, 2, 2 }, { 3, 3, 3, 3 }, FALSE, { 0, 0, 0, 0 }, FALSE, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that a call returning FALSE still writes an all-zero rectangle.
        RECT result { -1, -1, -1, -1 };
        EXPECT_EQ(IntersectRect(&result, &c.a, &c.b), c.intersects);
        EXPECT_EQ(Edges(result), Edges(c.intersection));
        EXPECT_EQ(UnionRect(&result, &c.a, &c.b), c.united);
        EXPECT_EQ(Edges(result), Edges(c.union_rect));
    }
}

TEST(Rectangles, SmallHelpersMoveGrowAndCompare)
{
    RECT rect {};
    ASSERT_TRUE(SetRect(&rect, 661, 414, 776, 463));
    EXPECT_FALSE(IsRectEmpty(&rect));
    ASSERT_TRUE(OffsetRect(&rect, -1, 2));
    EXPECT_EQ(Edges(rect), std::make_tuple(660, 416, 775, 465));
    ASSERT_TRUE(InflateRect(&rect, 2, -1));
    // Each side moves outward by the amount given, and a negative amount shrinks: 660 - 2 = 658
    // and 775 + 2 = 777, but 416 + 1 = 417 and 465 - 1 = 464.
    EXPECT_EQ(Edges(rect), std::make_tuple(658, 417, 777, 464));
    RECT copy {};
    ASSERT_TRUE(CopyRect(&copy, &rect));
    EXPECT_TRUE(EqualRect(&copy, &rect));
    ASSERT_TRUE(SetRectEmpty(&copy));
    EXPECT_TRUE(IsRectEmpty(&copy));
    EXPECT_FALSE(EqualRect(&copy, &rect));
    EXPECT_TRUE(IsRectEmpty(nullptr));
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
}

TEST(Rectangles, APointerMessagesCoordinatesAreSignedSixteenBitNumbers)
{
    struct Case {
        LPARAM lParam;
        int x;
        int y;
    };
    // The low word is x and the high word is y. Both must be sign-extended: 0xFFFF reads as -1 and
    // 0x8000 as -32768, as happens when the pointer is left of or above the origin.
    const Case cases[] = {
        { MAKELPARAM(663, 414), 663, 414 },
        { MAKELPARAM(static_cast<WORD>(-5), 300), -5, 300 },
        { MAKELPARAM(0xFFFF, 0x8000), -1, -32768 },
        { static_cast<LPARAM>(0x7FFF7FFF), 32767, 32767 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GET_X_LPARAM(c.lParam), c.x);
        EXPECT_EQ(GET_Y_LPARAM(c.lParam), c.y);
    }
}

}

/*
 * Checks copying between bitmaps, the sharing of pixels behind it, the life of GDI objects and the
 * saved state of a DC. Canvas supplies a DC with a bitmap filled with one colour; tests draw
 * through the DC and read back either with GetPixel or straight from the ce::Surface. Those two
 * differ in byte order: RGB(255, 0, 0) reads as 0xFF0000 in a surface, whereas a COLORREF has red
 * in its lowest byte.
 */
#include "Canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::Canvas;

TEST(BitBlt, CopiesOnlyInsideTheClipAndWhereTheSourceHasPixels)
{
    Canvas source(4, 4, RGB(255, 0, 0));
    Canvas target(10, 10, RGB(0, 0, 0));
    // The target rectangle covers columns and rows 2 to 7. The source reaches to 5 in both, and
    // the clip ends after column 4, so columns 2 to 4 of rows 2 to 5 turn red. Pixel 5,2 has a
    // source pixel but lies outside the clip; pixel 2,6 would need source row 4, which doesn't
    // exist.
    IntersectClipRect(target.dc(), 0, 0, 5, 10);
    EXPECT_TRUE(BitBlt(target.dc(), 2, 2, 6, 6, source.dc(), 0, 0, SRCCOPY));
    const ce::Surface& pixels = target.surface();
    EXPECT_EQ(pixels.Pixel(2, 2), 0xFF0000u);
    EXPECT_EQ(pixels.Pixel(4, 5), 0xFF0000u);
    EXPECT_EQ(pixels.Pixel(5, 2), 0u) << "right of the clip";
    EXPECT_EQ(pixels.Pixel(2, 6), 0u) << "below the 4x4 source";
    EXPECT_EQ(pixels.Pixel(1, 2), 0u);
}

TEST(BitBlt, OverlappingCopyWithinOneBitmapKeepsThePicture)
{
    Canvas canvas(6, 6, RGB(0, 0, 0));
    // Gives each row its own red, from 0 to 200. Copied one row down starting at the top, row 0
    // would be passed on from row to row and the whole column would turn black; the last row has
    // to be written first, or the source set aside.
    for (int y = 0; y < 6; ++y)
        SetPixel(canvas.dc(), 0, y, RGB(y * 40, 0, 0));
    EXPECT_TRUE(BitBlt(canvas.dc(), 0, 1, 1, 5, canvas.dc(), 0, 0, SRCCOPY));
    for (int y = 1; y < 6; ++y)
        EXPECT_EQ(GetPixel(canvas.dc(), 0, y), RGB((y - 1) * 40, 0, 0)) << "row " << y;
}

// A move of a picture within its own bitmap through a clip of several
// pieces: a 3x3 grid over a 9x9 picture, its middle piece left out.
struct MoveCase {
    const char* name;
    int dx;
    int dy;
};

class MoveWithinOneBitmap : public ::testing::TestWithParam<MoveCase> {};

// Gives each pixel of the picture its own colour, never black, from its place: 2,3 becomes
// 0x030400. A wrong pixel therefore tells where it was read.
std::uint32_t Original(int x, int y)
{
    return static_cast<std::uint32_t>(0x010000 * (x + 1) + 0x000100 * (y + 1));
}

TEST_P(MoveWithinOneBitmap, ReadsThePictureAsItWasWhateverTheOrderOfTheClipPieces)
{
    constexpr int kSize = 9;
    std::vector<RECT> pieces;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Without the middle piece the clip can't be one rectangle, and the hole has to keep
            // its pixels.
            if (row != 1 || column != 1)
                pieces.push_back({ column * 3, row * 3, column * 3 + 3, row * 3 + 3 });
        }
    }
    // A copy that goes piece by piece may read what an earlier piece has written. Which order does
    // harm depends on the direction of the move, so both orders are tried with each move.
    for (bool reversed : { false, true }) {
        SCOPED_TRACE(reversed ? "last piece first" : "first piece first");
        Canvas canvas(kSize, kSize, RGB(0, 0, 0));
        ce::Surface& pixels = *ce::SurfaceOfBitmap(canvas.bitmap());
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x)
                pixels.SetPixel(x, y, Original(x, y));
        }
        ce::Region clip;
        if (reversed) {
            for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
                clip.Add(*piece);
        } else {
            for (const RECT& piece : pieces)
                clip.Add(piece);
        }
        // If the region joined pieces, their order would no longer be tested.
        ASSERT_EQ(clip.rects().size(), pieces.size());
        ce::DcFromHandle(canvas.dc())->SetClip(clip);

        const MoveCase& move = GetParam();
        ASSERT_TRUE(BitBlt(canvas.dc(), move.dx, move.dy, kSize, kSize, canvas.dc(), 0, 0, SRCCOPY));
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                int from_x = x - move.dx;
                int from_y = y - move.dy;
                // The clip limits where pixels are written, not where they are read. Moving down
                // by 2, pixel 3,6 takes the colour of 3,4 inside the hole; 3,4 keeps its own, and
                // so does 0,0, whose source would be row -2.
                bool copied = clip.Contains(x, y) && from_x >= 0 && from_x < kSize && from_y >= 0 && from_y < kSize;
                std::uint32_t expected = copied ? Original(from_x, from_y) : Original(x, y);
                EXPECT_EQ(pixels.Pixel(x, y), expected) << "at " << x << "," << y;
            }
        }
    }
}

const MoveCase kMoveCases[] = {
    { "Down", 0, 2 },
    { "Up", 0, -2 },
    { "Right", 2, 0 },
    { "Left", -2, 0 },
    { "DownAndRight", 2, 2 },
    { "UpAndLeft", -2, -2 },
};

INSTANTIATE_TEST_SUITE_P(Moves, MoveWithinOneBitmap, ::testing::ValuesIn(kMoveCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitBlt, OnlyTheCopyOperationIsSupported)
{
    Canvas a(2, 2, RGB(0, 0, 0));
    Canvas b(2, 2, RGB(0, 0, 0));
    EXPECT_FALSE(BitBlt(a.dc(), 0, 0, 2, 2, b.dc(), 0, 0, 0x00EE0086));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(BitBlt(a.dc(), 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
}

// Large bitmaps take the pixels of the last one deleted. Whatever the new
// one is used for first, it shows black where nothing was drawn yet.
TEST(BitBlt, ANewBitmapIsBlackAlsoWhenItTakesThePixelsOfOneJustDeleted)
{
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    struct Case {
        const char* name;
        RECT copied; // from a blue source, before anything is read
    };
    const Case cases[] = {
        { "read first", { 0, 0, 0, 0 } },
        { "a part copied over first", { 5, 5, 15, 15 } },
        { "copied over whole first", { 0, 0, kWidth, kHeight } },
    };
    Canvas blue(kWidth, kHeight, RGB(0, 0, 255));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // White pixels are left behind when this goes out of scope, so a new bitmap that takes
            // them without clearing would show white where black is expected.
            Canvas gone(kWidth, kHeight, RGB(255, 255, 255));
        }
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
        HGDIOBJ old = SelectObject(dc, bitmap);
        if (c.copied.right > c.copied.left) {
            BitBlt(dc, c.copied.left, c.copied.top, c.copied.right - c.copied.left, c.copied.bottom - c.copied.top,
                blue.dc(), 0, 0, SRCCOPY);
        }
        for (POINT at : { POINT { 0, 0 }, POINT { 10, 10 }, POINT { kWidth - 1, kHeight - 1 } }) {
            // PtInRect leaves out the right and bottom edges, as BitBlt does. For the part from 5
            // to 15 just 10,10 is blue; for the empty rectangle none of the three points is.
            COLORREF expected = PtInRect(&c.copied, at) ? RGB(0, 0, 255) : RGB(0, 0, 0);
            EXPECT_EQ(GetPixel(dc, at.x, at.y), expected) << at.x << "," << at.y;
        }
        // The bitmap has to leave the DC before DeleteObject, which refuses one that is selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
}

// A whole bitmap copied onto another of its size shares its pixels until
// one of them is drawn on. Whatever comes next, each keeps its own picture,
// and no other bitmap ever draws into them.
TEST(BitBlt, AfterAWholeCopyEachBitmapKeepsItsOwnPicture)
{
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    constexpr COLORREF kBlue = RGB(0, 0, 255);
    constexpr COLORREF kRed = RGB(255, 0, 0);
    constexpr COLORREF kWhite = RGB(255, 255, 255);
    constexpr COLORREF kBlack = RGB(0, 0, 0);
    struct Bitmaps {
        std::unique_ptr<Canvas> source;
        std::unique_ptr<Canvas> target;
    };
    auto paint = [](HDC dc, COLORREF color) {
        RECT corner { 0, 0, 10, 10 };
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &corner, brush);
        DeleteObject(brush);
    };
    struct Case {
        const char* name;
        std::function<void(Bitmaps&)> then;
        COLORREF source_corner; // where either may have been painted
        COLORREF target_corner;
    };
    const Case cases[] = {
        { "source drawn on", [&](Bitmaps& b) { paint(b.source->dc(), kRed); }, kRed, kBlue },
        { "target drawn on", [&](Bitmaps& b) { paint(b.target->dc(), kRed); }, kBlue, kRed },
        { "source deleted, then a new bitmap drawn on",
            [&](Bitmaps& b) {
                Canvas keeping(kWidth, kHeight, kWhite); // takes the pixels kept for reuse
                b.source.reset();
                // Made while the target still shows the picture of the deleted source. If those
                // pixels were handed out again, this red would appear in the target.
                b.source = std::make_unique<Canvas>(kWidth, kHeight, kRed);
            },
            kRed, kBlue },
        { "copied back and forth, then the target drawn on",
            [&](Bitmaps& b) {
                // Copying back lets the two share again in the other direction; painting the
                // target must still leave the source blue.
                BitBlt(b.source->dc(), 0, 0, kWidth, kHeight, b.target->dc(), 0, 0, SRCCOPY);
                paint(b.target->dc(), kWhite);
            },
            kBlue, kWhite },
        { "target copied onto part of the source",
            [&](Bitmaps& b) {
                paint(b.target->dc(), kRed);
                BitBlt(b.source->dc(), 0, 0, kWidth, 10, b.target->dc(), 0, 0, SRCCOPY);
            },
            kRed, kRed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmaps b { std::make_unique<Canvas>(kWidth, kHeight, kBlue),
            std::make_unique<Canvas>(kWidth, kHeight, kBlack) };
        ASSERT_TRUE(BitBlt(b.target->dc(), 0, 0, kWidth, kHeight, b.source->dc(), 0, 0, SRCCOPY));
        EXPECT_EQ(GetPixel(b.target->dc(), 100, 100), kBlue);
        c.then(b);
        EXPECT_EQ(GetPixel(b.source->dc(), 5, 5), c.source_corner);
        EXPECT_EQ(GetPixel(b.target->dc(), 5, 5), c.target_corner);
        // Outside the painted corner the target must have kept the blue picture, so separating the
        // two has to carry over the whole of it.
        EXPECT_EQ(GetPixel(b.target->dc(), 100, 100), kBlue);
        EXPECT_EQ(GetPixel(b.target->dc(), kWidth - 1, kHeight - 1), kBlue);
    }
}

// A surface copy is as cheap as a move and as separate as a deep copy.
TEST(Surface, ACopyAndItsOriginalChangeApart)
{
    ce::Surface original(300, 300);
    original.SetPixel(1, 1, 0x123456);
    ce::Surface copy = original;
    ce::Surface assigned(2, 2);
    // The assigned surface takes over the size too, from 2x2 to 300x300.
    assigned = original;
    // From here each of the two writes must stay in its own surface; assigned isn't written to and
    // shows whether either came through.
    original.SetPixel(1, 1, 0x654321);
    copy.Fill(RECT { 0, 0, 1, 1 }, 0xFFFFFF);
    EXPECT_EQ(copy.Pixel(1, 1), 0x123456u);
    EXPECT_EQ(copy.Pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(assigned.Pixel(1, 1), 0x123456u);
    EXPECT_EQ(assigned.Pixel(0, 0), 0u);
    EXPECT_EQ(assigned.width(), 300);
    EXPECT_EQ(original.Pixel(1, 1), 0x654321u);
    EXPECT_EQ(original.Pixel(0, 0), 0u);
}

TEST(GdiObjects, ABitmapSelectedIntoADcIsNotDeletedUntilPutBack)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
    // SelectObject returns the bitmap it replaces. It is kept, as putting it back is what frees
    // the new one for deletion.
    HGDIOBJ old = SelectObject(dc, bitmap);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(GetObjectType(bitmap), OBJ_BITMAP);
    EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
    EXPECT_FALSE(DeleteObject(bitmap));
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr) << "a bitmap lives in one DC at a time";
    EXPECT_EQ(SelectObject(dc, old), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH))) << "stock objects stay";
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
}

TEST(GdiObjects, GetObjectTypeTakesADcOrAnyObjectAsItIs)
{
    Canvas canvas(2, 2, RGB(0, 0, 0));
    HFONT font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    auto surface = ce::SurfaceOfBitmap(canvas.bitmap());
    HDC window_dc = ce::CreateWindowDC(surface, ce::Region(surface->Bounds()), nullptr);
    EXPECT_EQ(GetObjectType(canvas.dc()), OBJ_MEMDC);
    EXPECT_EQ(GetObjectType(window_dc), OBJ_DC);
    EXPECT_EQ(GetObjectType(canvas.bitmap()), OBJ_BITMAP);
    EXPECT_EQ(GetObjectType(font), OBJ_FONT);
    EXPECT_EQ(GetObjectType(brush), OBJ_BRUSH);
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_BITMAP), canvas.bitmap());
    EXPECT_TRUE(DeleteObject(brush));
    // A window DC goes back through ReleaseWindowDC; afterwards its handle is no longer known and
    // has type 0.
    ce::ReleaseWindowDC(window_dc);
    EXPECT_EQ(GetObjectType(window_dc), 0u);
}

TEST(GdiObjects, BitmapsReportTheirSizeAndDepth)
{
    Canvas canvas(800, 480, RGB(0, 0, 0));
    BITMAP info {};
    ASSERT_EQ(GetObjectW(canvas.bitmap(), sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 800);
    EXPECT_EQ(info.bmHeight, 480);
    EXPECT_EQ(info.bmBitsPixel, 32);
}

TEST(DcState, SaveAndRestoreBringBackColoursModeAndClip)
{
    Canvas canvas(10, 10, RGB(0, 0, 0));
    SetTextColor(canvas.dc(), RGB(1, 2, 3));
    int saved = SaveDC(canvas.dc());
    EXPECT_EQ(saved, 1);
    SetTextColor(canvas.dc(), RGB(9, 9, 9));
    EXPECT_EQ(SetBkMode(canvas.dc(), TRANSPARENT), OPAQUE);
    IntersectClipRect(canvas.dc(), 0, 0, 2, 2);
    RECT box {};
    EXPECT_EQ(GetClipBox(canvas.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 2);
    // Here -1 means the state saved last. Restoring also removes it, so the second call at the end
    // finds nothing left and fails.
    EXPECT_TRUE(RestoreDC(canvas.dc(), -1));
    EXPECT_EQ(GetTextColor(canvas.dc()), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(canvas.dc()), OPAQUE);
    GetClipBox(canvas.dc(), &box);
    EXPECT_EQ(box.right, 10);
    EXPECT_FALSE(RestoreDC(canvas.dc(), -1));
}

}

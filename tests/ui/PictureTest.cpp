#include "../platform/gdi/Canvas.h"
#include "TestPictures.h"

#include "platform/picture/PngCodec.h"
#include "support/TempDevice.h"
#include "ui/Picture.h"
#include "ui/VolumeGauge.h"

#include <gtest/gtest.h>

namespace {

using launcher::ui::Picture;
using testing_support::Canvas;
using testing_support::Framed;
using testing_support::TempDevice;
using testing_support::WriteBmp;

constexpr std::uint32_t kCanvasGround = 0x000000;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;

// Offers a plain red 4 by 4 picture and a canvas 40 wide and 20 high to each test; other files are
// written by the tests that need them.
class Pictures : public ::testing::Test {
protected:
    Pictures()
    {
        WriteBmp(m_device, "red.bmp", 4, 4, [](int, int) { return kRed; });
    }

    TempDevice m_device;
    Canvas m_canvas { 40, 20, RGB(0, 0, 0) };
};

// The last two numbers are a size, not the far corner: 10, 20, 30, 40 gives width 30, not 20.
TEST(Rectangles, ArePlaceAndSizeForPicturesAndControlsAlike)
{
    Picture picture;
    picture.SetRect(10, 20, 30, 40);
    launcher::ui::VolumeGauge control;
    control.SetRect(10, 20, 30, 40);
    EXPECT_EQ(picture.GetX(), 10);
    EXPECT_EQ(picture.GetY(), 20);
    EXPECT_EQ(picture.GetWidth(), 30);
    EXPECT_EQ(picture.GetHeight(), 40);
    EXPECT_EQ(control.GetX(), 10);
    EXPECT_EQ(control.GetY(), 20);
    EXPECT_EQ(control.GetWidth(), 30);
    EXPECT_EQ(control.GetHeight(), 40);
}

TEST_F(Pictures, DrawOnlyWhenLoadedAndShown)
{
    struct Case {
        const char* name;
        int type;
        const char16_t* path;
        int shown;
        bool loads;
        bool draws;
    };
    const Case cases[] = {
        { "shown", 1, u"\\red.bmp", 1, true, true },
        { "not shown", 1, u"\\red.bmp", 0, true, false },
        { "missing file", 1, u"\\none.bmp", 1, false, false },
        { "unknown type code", 2, u"\\red.bmp", 1, false, false },
        { "JPEG type code for a BMP", 3, u"\\red.bmp", 1, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(4, 4, RGB(0, 0, 0));
        Picture picture;
        EXPECT_EQ(picture.Load(c.type, c.path), c.loads);
        picture.SetRect(0, 0, 4, 4);
        picture.SetShown(c.shown);
        EXPECT_EQ(picture.Draw(canvas.dc()), c.draws);
        EXPECT_EQ(canvas.surface().Pixel(1, 1), c.draws ? kRed : kCanvasGround);
    }
}

TEST_F(Pictures, APngFileNamedAsBmpIsStillShown)
{
    ce::Surface blue(3, 3);
    blue.Fill(blue.Bounds(), kBlue);
    // Writes PNG data under a .bmp name; the contents must decide how the file is read.
    ASSERT_TRUE(ce::PngCodec::Write(blue, m_device.Host("png.bmp").string()));
    Picture picture;
    EXPECT_TRUE(picture.Load(1, u"\\png.bmp"));
    picture.SetRect(0, 0, 3, 3);
    picture.SetShown(1);
    EXPECT_TRUE(picture.Draw(m_canvas.dc()));
    EXPECT_EQ(m_canvas.surface().Pixel(2, 2), kBlue);
}

TEST_F(Pictures, APictureFillsItsRectangleWhateverItsOwnSize)
{
    WriteBmp(m_device, "framed.bmp", 8, 8, Framed(8, 8, kRed, kBlue));
    Picture picture;
    ASSERT_TRUE(picture.Load(1, u"\\framed.bmp"));
    picture.SetRect(4, 2, 32, 16);
    picture.SetShown(1);
    EXPECT_TRUE(picture.Draw(m_canvas.dc()));
    const ce::Surface& drawn = m_canvas.surface();
    // The two-pixel frame of an 8-pixel picture becomes 8 pixels across and
    // 4 down at four times the width and twice the height.
    EXPECT_EQ(drawn.Pixel(3, 2), kCanvasGround);
    EXPECT_EQ(drawn.Pixel(4, 2), kBlue);
    EXPECT_EQ(drawn.Pixel(11, 9), kBlue);
    EXPECT_EQ(drawn.Pixel(12, 10), kRed);
    EXPECT_EQ(drawn.Pixel(35, 17), kBlue);
    EXPECT_EQ(drawn.Pixel(36, 17), kCanvasGround);
    EXPECT_EQ(drawn.Pixel(35, 18), kCanvasGround);
}

TEST_F(Pictures, AnEmptyRectangleOrABrokenFileDrawsNothingAndSpoilsNothingAfterIt)
{
    m_device.WriteFile("broken.bmp", "BM not a picture");
    Picture empty;
    Picture broken;
    Picture after;
    ASSERT_TRUE(empty.Load(1, u"\\red.bmp"));
    EXPECT_FALSE(broken.Load(1, u"\\broken.bmp"));
    ASSERT_TRUE(after.Load(1, u"\\red.bmp"));
    empty.SetRect(0, 0, 0, 20);
    broken.SetRect(0, 0, 20, 20);
    after.SetRect(20, 0, 20, 20);
    for (Picture* picture : { &empty, &broken, &after })
        picture->SetShown(1);
    empty.Draw(m_canvas.dc());
    EXPECT_FALSE(broken.Draw(m_canvas.dc()));
    EXPECT_TRUE(after.Draw(m_canvas.dc()));
    EXPECT_EQ(m_canvas.surface().Pixel(0, 0), kCanvasGround);
    EXPECT_EQ(m_canvas.surface().Pixel(19, 19), kCanvasGround);
    EXPECT_EQ(m_canvas.surface().Pixel(20, 0), kRed);
}

}

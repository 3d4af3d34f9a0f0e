/*
 * Paints the volume gauge at chosen levels and checks it by sampled pixels and golden pictures.
 * The level reaches the gauge through the volume setting, not through a call on the gauge itself.
 * The same gauge serves a whole test, but each painting gets a new magenta canvas, so segments
 * from an earlier level cannot remain in the picture.
 */
#include "../platform/gdi/Canvas.h"
#include "../platform/gdi/GoldenImage.h"
#include "ScreenFixture.h"

#include "ui/VolumeGauge.h"

namespace {

using launcher::ui::VolumeGauge;
using testing_support::Canvas;
using testing_support::MatchesGolden;
using testing_support::ScreenTest;

constexpr std::uint32_t kSegment = 0x7CFC00;
constexpr std::uint32_t kBarGround = 0x202020;

class VolumeGauges : public ScreenTest {
protected:
    VolumeGauges()
    {
        LoadItems({});
        // As the volume popup makes it.
        m_gauge.SetRect(0, 0, 312, 50);
        m_gauge.SetShown(1);
        EXPECT_TRUE(m_gauge.Create(MainWindow()));
    }

    ce::Surface PaintAt(unsigned level)
    {
        SetVolume(level);
        Canvas canvas(312, 50, RGB(255, 0, 255));
        EXPECT_TRUE(m_gauge.Paint(canvas.dc()));
        return canvas.surface();
    }

    // Which of the ten segments show, read in the middle of each.
    static std::string Segments(const ce::Surface& bar)
    {
        std::string shown;
        // Segments start 30 pixels apart from x 10, so the samples are at x 21, 51 and so on up to
        // 291.
        for (int i = 0; i < 10; ++i)
            shown += bar.Pixel(10 + 30 * i + 11, 25) == kSegment ? '#' : '.';
        return shown;
    }

    VolumeGauge m_gauge;
};

TEST_F(VolumeGauges, ShowAsManySegmentsAsTheLevel)
{
    struct Case {
        unsigned level;
        const char* golden;
        const char* segments;
    };
    const Case cases[] = {
        { 0, "gauge_level0.png", ".........." },
        { 3, "gauge_level3.png", "###......." },
        { 10, "gauge_level10.png", "##########" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ce::Surface bar = PaintAt(c.level);
        EXPECT_EQ(Segments(bar), c.segments);
        EXPECT_TRUE(MatchesGolden(bar, Golden(c.golden)));
    }
}

TEST_F(VolumeGauges, TheLastSegmentEndsAtX302)
{
    ce::Surface bar = PaintAt(10);
    // The tenth segment starts at 10 + 30 * 9 = 280 and is 22 pixels wide, so 301 is its last
    // column and 302 is ground again.
    EXPECT_NE(bar.Pixel(301, 25), kBarGround);
    EXPECT_EQ(bar.Pixel(302, 25), kBarGround);
}

TEST_F(VolumeGauges, AStepDownHidesTheSegmentAgain)
{
    EXPECT_EQ(Segments(PaintAt(5)), "#####.....");
    EXPECT_EQ(Segments(PaintAt(4)), "####......");
}

TEST_F(VolumeGauges, AHiddenGaugePaintsNothing)
{
    m_gauge.SetShown(0);
    Canvas canvas(312, 50, RGB(255, 0, 255));
    EXPECT_FALSE(m_gauge.Paint(canvas.dc()));
    EXPECT_FALSE(m_gauge.HandleMessage(WM_LBUTTONDOWN, 0, 0));
    // The canvas keeps its magenta, so nothing was drawn before Paint returned false.
    EXPECT_EQ(canvas.surface().Pixel(100, 25), 0xFF00FFu);
}

}

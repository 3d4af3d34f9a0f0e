/*
 * Draws the 800 by 480 screens of the other programs, and the desktop and task bar that together
 * fill the same area. ProgramScreen and Desktop first lay the common ground and then add their own
 * shapes and text on top. One ItemLook colours a whole program screen: its badge colours also tint
 * the glow, the line under the bar, the ring and the large glyph.
 */
#include "Pictures.h"
#include "Theme.h"

#include <cmath>

namespace art {

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 480;
constexpr float kBarHeight = 72;

// Covers the whole canvas, so it has to run before anything else is drawn. The rectangle overruns
// the edges by 10 to keep its smoothed border out of sight, and the tint fades to nothing 380
// pixels from (400, 280).
void Ground(Canvas& canvas, Colour tint)
{
    using namespace theme;
    Shape all = RoundedRect(-10, -10, kScreenWidth + 10, kScreenHeight + 10, 0);
    canvas.Fill(all, Linear({ 0, 0 }, kGroundTop, { 0, kScreenHeight }, kGroundBottom));
    canvas.Fill(all, Radial({ 400, 280 }, 380, tint.WithAlpha(0.16f), tint.WithAlpha(0)));
}

}

Canvas ProgramScreen(const ItemLook& look, std::u16string_view description)
{
    using namespace theme;
    Canvas canvas(kScreenWidth, kScreenHeight);
    const Colour badge_top = Colour::Hex(look.badge_top);
    const Colour badge_bottom = Colour::Hex(look.badge_bottom);
    Ground(canvas, badge_top);

    // The program's own bar: its badge and names, and the way home.
    Shape bar = RoundedRect(-10, -10, kScreenWidth + 10, kBarHeight, 0);
    // The bar also starts outside the canvas, so only its lower edge at y 72 shows.
    canvas.Fill(bar, Linear({ 0, 0 }, kBarTop, { 0, kBarHeight }, kBarBottom));
    canvas.Fill(RoundedRect(0, kBarHeight - 1, kScreenWidth, kBarHeight + 1, 0),
        Linear({ 0, 0 }, badge_top.WithAlpha(0.7f), { kScreenWidth, 0 }, badge_top.WithAlpha(0.05f)));
    // The centre is (46, 36); with radius 22 the badge spans y 14 to 58, the ends of its gradient.
    Point badge_centre { 46, kBarHeight / 2 };
    Shape badge = Circle(badge_centre, 22);
    canvas.Fill(badge, Linear({ 0, 14 }, badge_top, { 0, 58 }, badge_bottom));
    canvas.Fill(GlyphShape(look.glyph, badge_centre, 24), Colour::Hex(0xFFFFFF));
    DrawText(canvas, RECT { 82, 10, 500, 40 }, look.korean, Font { kFace, -22, FW_BOLD },
        DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, Solid(kText));
    DrawText(canvas, RECT { 83, 40, 500, 60 }, look.english, kCaptionFont, DT_LEFT | DT_SINGLELINE | DT_VCENTER,
        Solid(kSubtext));
    DrawText(canvas, RECT { 480, 16, 776, 56 }, u"런처 키  \u00B7  HOME", Font { kFace, -13, FW_BOLD },
        DT_RIGHT | DT_SINGLELINE | DT_VCENTER, Solid(kSubtext.WithAlpha(0.8f)));

    // The program's sign, large and quiet, with what it does below it.
    Point centre { 400, 238 };
    canvas.Soften(Circle(centre, 96), 40, badge_top.WithAlpha(0.18f));
    canvas.Fill(Outline(Circle(centre, 96), 2), badge_top.WithAlpha(0.45f));
    // A glyph of size 110 around y 238 spans about 183 to 293, so the gradient from 180 to 300
    // shows nearly its full range. The ring ends near y 335, clear of the name at 352.
    canvas.Fill(GlyphShape(look.glyph, centre, 110), Linear({ 0, 180 }, badge_top, { 0, 300 }, badge_bottom));
    DrawText(canvas, RECT { 100, 352, 700, 392 }, look.korean, Font { kFace, -30, FW_BOLD },
        DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, Solid(kText));
    DrawText(canvas, RECT { 100, 394, 700, 420 }, description, Font { kFace, -15, FW_BOLD },
        DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, Solid(kSubtext));
    return canvas;
}

Canvas Desktop()
{
    using namespace theme;
    // 454 rows here and 26 in TaskBar make up the screen's 480; change one and the other must
    // follow.
    Canvas canvas(kScreenWidth, 454);
    Ground(canvas, kAccent);
    // Narrowing from 80 pixels at the bottom to 16 at the top makes the road run into the
    // distance.
    Shape road = Polygon({ { 392, 150 }, { 408, 150 }, { 440, 250 }, { 360, 250 } });
    canvas.Fill(road, Linear({ 0, 150 }, kAccent.WithAlpha(0.5f), { 0, 250 }, kAccentDeep.WithAlpha(0.5f)));
    DrawText(canvas, RECT { 100, 262, 700, 300 }, u"TRELIN", Font { kFace, -30, FW_BOLD },
        DT_CENTER | DT_SINGLELINE | DT_VCENTER, Solid(kText.WithAlpha(0.6f)));
    DrawText(canvas, RECT { 100, 300, 700, 324 }, u"데스크톱  \u00B7  DESKTOP", kCaptionFont,
        DT_CENTER | DT_SINGLELINE | DT_VCENTER, Solid(kSubtext));
    return canvas;
}

Canvas TaskBar()
{
    using namespace theme;
    Canvas canvas(kScreenWidth, 26);
    canvas.Fill(RoundedRect(-2, -2, kScreenWidth + 2, 28, 0), Linear({ 0, 0 }, kBarTop, { 0, 26 }, kBarBottom));
    canvas.Fill(RoundedRect(0, 0, kScreenWidth, 1, 0), kPanelEdge);
    // The radius of 9 is half the button's height of 18, which gives it fully round ends.
    Shape start = RoundedRect(4, 4, 84, 22, 9);
    canvas.Fill(start, Linear({ 0, 4 }, kAccent, { 0, 22 }, kAccentDeep));
    DrawText(canvas, RECT { 4, 4, 84, 22 }, u"시작  Start", Font { kFace, -11, FW_BOLD },
        DT_CENTER | DT_SINGLELINE | DT_VCENTER, Solid(Colour::Hex(0xFFFFFF)));
    return canvas;
}

}

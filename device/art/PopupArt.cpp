/*
 * Draws the parts of the message popup (panel, icon, buttons) and of the volume bar (background,
 * lit segment). Each function starts a canvas of fixed size, paints it from back to front and
 * returns it, sharing only the theme and the size constants. The parts are separate pictures, so
 * sizes that must agree, such as slot and segment, are repeated in the functions.
 */
#include "Pictures.h"
#include "Theme.h"

#include <cmath>

namespace art {

namespace {

constexpr int kPopupWidth = 678;
constexpr int kPopupHeight = 356;
constexpr int kButtonWidth = 174;
constexpr int kButtonHeight = 75;

}

Canvas PopupBackground()
{
    using namespace theme;
    Canvas canvas(kPopupWidth, kPopupHeight);
    // The panel leaves room for its shadow inside the picture.
    Shape panel = RoundedRect(8, 6, kPopupWidth - 8, kPopupHeight - 10, 22);
    // The panel ends at y 346 and its shadow, moved 4 down, at 350, which leaves 6 rows of the 356
    // for the blur.
    canvas.Soften(Move(panel, 0, 4), 9, Colour::Hex(0x000000, 0.7f));
    canvas.Fill(panel, Linear({ 0, 6 }, Colour::Hex(0x1D2B3B), { 0, kPopupHeight - 10.0f }, Colour::Hex(0x111923)));
    canvas.Fill(Outline(Grow(panel, -0.7f), 1.4f),
        Linear({ 0, 6 }, Colour::Hex(0x4A6783), { 0, kPopupHeight - 10.0f }, Colour::Hex(0x26364A)));
    // An amber line across the top, and a rule above the buttons.
    canvas.Fill(Intersect(panel, RoundedRect(8, 6, kPopupWidth - 8, 12, 0)), kAmber);
    // The paint is a function of x: t is 1 in the middle (x 339) and 0 at both ends, since at x 40
    // it is 1 - 299 / 299. The rule's opacity thus runs from 1.0 down to 0.2.
    canvas.Fill(RoundedRect(40, 224, kPopupWidth - 40, 225, 0), [](float x, float) {
        float t = 1 - std::abs(x - kPopupWidth / 2.0f) / (kPopupWidth / 2.0f - 40);
        return Colour::Hex(0x3A5069, 0.2f + 0.8f * t);
    });
    DrawText(canvas, RECT { 233, 20, 640, 50 }, u"알림  \u00B7  NOTICE", Font { kFace, -14, FW_BOLD },
        DT_LEFT | DT_SINGLELINE | DT_VCENTER, Solid(kAmber));
    return canvas;
}

Canvas PopupIcon()
{
    using namespace theme;
    Canvas canvas(114, 145);
    Point centre { 57, 62 };
    Shape badge = Circle(centre, 44);
    canvas.Soften(Grow(badge, 3), 14, kAmber.WithAlpha(0.35f));
    canvas.Fill(badge, Linear({ 0, 18 }, Colour::Hex(0xFFC65E), { 0, 106 }, Colour::Hex(0xF08A1C)));
    canvas.Fill(Intersect(badge, Circle({ 57, 6 }, 62)), Colour::Hex(0xFFFFFF), 0.14f);
    canvas.Fill(GlyphShape(Glyph::Exclamation, centre, 56), Colour::Hex(0x1A1208));
    return canvas;
}

Canvas PopupButtonPicture(PopupButton button, bool pressed)
{
    using namespace theme;
    Canvas canvas(kButtonWidth, kButtonHeight);
    Shape shape = RoundedRect(4, 4, kButtonWidth - 4, kButtonHeight - 6, 16);
    const bool ok = button == PopupButton::Ok;
    Colour top = ok ? Colour::Hex(0x33BFF0) : Colour::Hex(0x2E3E52);
    Colour bottom = ok ? Colour::Hex(0x1679B8) : Colour::Hex(0x1E2A39);
    if (pressed) {
        // Pressed in: darker, lit from below.
        top = top.Mix(Colour::Hex(0x000000), 0.3f);
        bottom = bottom.Mix(Colour::Hex(0x000000), 0.15f);
    } else {
        canvas.Soften(Move(shape, 0, 3), 5, kShadow);
    }
    // A pressed button also swaps the two ends of the gradient, so the lighter colour lies at the
    // bottom.
    canvas.Fill(shape, Linear({ 0, 4 }, pressed ? bottom : top, { 0, kButtonHeight - 6.0f }, pressed ? top : bottom));
    Colour edge = ok ? Colour::Hex(0x7ADCFF) : Colour::Hex(0x4A617A);
    canvas.Fill(
        Outline(Grow(shape, -0.6f), 1.2f), Linear({ 0, 4 }, edge, { 0, 40 }, edge.WithAlpha(pressed ? 0.6f : 0.15f)));
    // The label moves down with the press by one pixel.
    const int shift = pressed ? 1 : 0;
    std::u16string_view korean = ok ? u"확인" : u"취소";
    std::u16string_view english = ok ? u"OK" : u"NO";
    Font label { kFace, -24, FW_BOLD };
    Font caption { kFace, -15, FW_BOLD };
    // The two names side by side, centred together.
    int korean_width = TextWidth(korean, label);
    int english_width = TextWidth(english, caption);
    int gap = 10;
    // With widths of, say, 44 and 24, left is (174 - 44 - 10 - 24) / 2 = 48; the second name
    // starts at 102 and ends at 126, again 48 from the edge.
    int left = (kButtonWidth - korean_width - gap - english_width) / 2;
    RECT area { 0, 4 + shift, kButtonWidth, kButtonHeight - 6 + shift };
    const UINT line = DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    // The box is 2 wider than the measured text, as DrawText cuts off what falls outside it.
    DrawText(canvas, RECT { left, area.top, left + korean_width + 2, area.bottom }, korean, label, line,
        Solid(Colour::Hex(0xFFFFFF)));
    int english_left = left + korean_width + gap;
    // Both names are centred vertically, so the smaller one is set 2 lower to bring it nearer the
    // larger one's baseline.
    DrawText(canvas, RECT { english_left, area.top + 2, english_left + english_width + 2, area.bottom + 2 }, english,
        caption, line, Solid(Colour::Hex(0xFFFFFF, ok ? 0.8f : 0.65f)));
    return canvas;
}

Canvas VolumeBarBackground()
{
    using namespace theme;
    // The volume window is a plain rectangle: the picture is opaque to its
    // edges, with empty slots where the segments light.
    Canvas canvas(312, 50);
    // The rectangle overruns the canvas by 2 on each side, which keeps its smoothed edge out of
    // the picture.
    Shape all = RoundedRect(-2, -2, 314, 52, 0);
    canvas.Fill(all, Linear({ 0, 0 }, Colour::Hex(0x17222F), { 0, 50 }, Colour::Hex(0x0C121A)));
    canvas.Fill(Outline(RoundedRect(0.5f, 0.5f, 311.5f, 49.5f, 0), 1), kPanelEdge);
    // Slots start at 10, 40 and so on up to 280; the last ends at 302, leaving the same 10 on the
    // right as on the left.
    for (int segment = 0; segment < 10; ++segment) {
        float left = 10 + 30.0f * segment;
        Shape slot = RoundedRect(left, 4, left + 22, 46, 5);
        canvas.Fill(slot, Colour::Hex(0x1B2736));
        canvas.Fill(Outline(Grow(slot, -0.5f), 1), Colour::Hex(0x263547));
    }
    return canvas;
}

Canvas VolumeBarSegment()
{
    using namespace theme;
    // The size must stay that of a slot in VolumeBarBackground, 22 by 42 with corners of radius 5,
    // or a lit segment won't cover its slot.
    Canvas canvas(22, 42);
    Shape segment = RoundedRect(0, 0, 22, 42, 5);
    canvas.Fill(segment, Linear({ 0, 0 }, Colour::Hex(0x7BE3FF), { 0, 42 }, kAccentDeep));
    canvas.Fill(Intersect(segment, RoundedRect(2, 2, 20, 14, 3)), Colour::Hex(0xFFFFFF), 0.22f);
    return canvas;
}

}

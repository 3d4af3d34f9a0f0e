#include "Pictures.h"
#include "Theme.h"

#include <cmath>

namespace art {

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 480;
// The top bar holds the antenna and the logo; the items lie below it.
constexpr float kBarEdge = 92;

}

Canvas HomeBackground()
{
    using namespace theme;
    Canvas canvas(kScreenWidth, kScreenHeight);
    Shape all = RoundedRect(-10, -10, kScreenWidth + 10, kScreenHeight + 10, 0);
    canvas.Fill(all, Linear({ 0, 0 }, kGroundTop, { 0, kScreenHeight }, kGroundBottom));
    // Light from the middle of the dashboard, and a faint sweep across it.
    canvas.Fill(all, Radial({ 400, 300 }, 420, Colour::Hex(0x16385A, 0.45f), Colour::Hex(0x16385A, 0)));
    canvas.Fill(Polygon({ { 520, 480 }, { 800, 130 }, { 800, 230 }, { 640, 480 } }),
        Linear({ 520, 480 }, Colour::Hex(0x2A5C86, 0.10f), { 800, 180 }, Colour::Hex(0x2A5C86, 0)));
    canvas.Fill(Polygon({ { 0, 400 }, { 260, 92 }, { 300, 92 }, { 0, 470 } }),
        Linear({ 0, 430 }, Colour::Hex(0x2A5C86, 0.07f), { 280, 92 }, Colour::Hex(0x2A5C86, 0)));

    // The top bar, with a line of light along its lower edge.
    Shape bar = RoundedRect(-10, -10, kScreenWidth + 10, kBarEdge, 0);
    canvas.Fill(bar, Linear({ 0, 0 }, kBarTop, { 0, kBarEdge }, kBarBottom));
    Shape edge = RoundedRect(0, kBarEdge - 1, kScreenWidth, kBarEdge + 1, 0);
    canvas.Fill(edge, [](float x, float) {
        float t = 1 - std::abs(x - 400) / 400;
        return kAccent.WithAlpha(0.1f + 0.55f * t * t);
    });
    canvas.Soften(edge, 8, kAccent.WithAlpha(0.12f));

    // The antenna sits at the left of the bar: a quiet label beside it.
    DrawText(canvas, RECT { 118, 20, 330, 50 }, u"CDMA  \u00B7  TRELIN", Font { kFace, -13, FW_BOLD },
        DT_LEFT | DT_SINGLELINE | DT_VCENTER, Solid(kSubtext.WithAlpha(0.8f)));

    // The strip along the bottom, left of the volume button.
    DrawText(canvas, RECT { 48, 414, 640, 463 }, u"안전 운전하세요   \u00B7   Drive safely",
        Font { kFace, -15, FW_BOLD }, DT_LEFT | DT_SINGLELINE | DT_VCENTER, Solid(kSubtext.WithAlpha(0.7f)));
    return canvas;
}

Canvas Logo()
{
    using namespace theme;
    Canvas canvas(250, 100);
    // A road narrowing towards the horizon, in the accent colour.
    Shape road = Polygon({ { 46, 26 }, { 54, 26 }, { 72, 66 }, { 28, 66 } });
    Shape lane = Union(RoundedRect(48.6f, 30, 51.4f, 38, 1.4f), RoundedRect(48.2f, 44, 51.8f, 56, 1.8f));
    canvas.Soften(Grow(road, 2), 10, kAccent.WithAlpha(0.25f));
    canvas.Fill(Subtract(road, lane), Linear({ 0, 26 }, kAccent, { 0, 66 }, kAccentDeep));
    DrawText(canvas, RECT { 84, 22, 246, 58 }, u"TRELIN", Font { kFace, -31, FW_BOLD },
        DT_LEFT | DT_SINGLELINE | DT_VCENTER, Linear({ 0, 26 }, kText, { 0, 56 }, Colour::Hex(0xBFD0E0)));
    DrawText(canvas, RECT { 86, 58, 246, 76 }, u"T E L E M A T I C S", kCaptionFont,
        DT_LEFT | DT_SINGLELINE | DT_VCENTER, Solid(kAccent));
    return canvas;
}

Canvas Antenna(int level)
{
    using namespace theme;
    Canvas canvas(65, 30);
    // The mast: a narrow triangle under a small head.
    Shape mast = Union(Polygon({ { 6.5f, 8 }, { 9.5f, 27 }, { 3.5f, 27 } }), Circle({ 6.5f, 6 }, 2.6f));
    canvas.Fill(mast, level == 0 ? kSubtext : kText);
    if (level == 0) {
        Shape cross = Union(Capsule({ 11, 4 }, { 17, 10 }, 2.4f), Capsule({ 11, 10 }, { 17, 4 }, 2.4f));
        canvas.Fill(cross, kAlert);
    }
    // Six bars rising to the right; the level lights as many.
    for (int bar = 0; bar < 6; ++bar) {
        float left = 17 + bar * 8.0f;
        float top = 22 - bar * 3.6f;
        Shape shape = RoundedRect(left, top, left + 5.5f, 28, 1.5f);
        if (bar < level)
            canvas.Fill(shape, Linear({ 0, top }, kText, { 0, 28 }, kAccent));
        else
            canvas.Fill(shape, Colour::Hex(0x2B3A4C));
    }
    return canvas;
}

Canvas VolumeButton(bool muted)
{
    using namespace theme;
    Canvas canvas(114, 49);
    Shape pill = RoundedRect(1, 1, 113, 48, 23.5f);
    canvas.Fill(pill, Linear({ 0, 1 }, kPanelTop, { 0, 48 }, kPanelBottom));
    Colour edge = muted ? kAlert.Mix(kPanelEdge, 0.45f) : kPanelEdge;
    canvas.Fill(
        Outline(Grow(pill, -0.6f), 1.2f), Linear({ 0, 1 }, edge.Mix(Colour::Hex(0xFFFFFF), 0.2f), { 0, 30 }, edge));
    // The speaker on the left; the launcher writes the level on the right.
    Shape badge = Circle({ 25, 24.5f }, 18);
    canvas.Fill(badge,
        muted ? Linear({ 0, 6 }, Colour::Hex(0xFF7468), { 0, 43 }, Colour::Hex(0xD83A30))
              : Linear({ 0, 6 }, kAccent, { 0, 43 }, kAccentDeep));
    canvas.Fill(GlyphShape(muted ? Glyph::SpeakerMuted : Glyph::Speaker, { 25.5f, 24.5f }, 22), Colour::Hex(0xFFFFFF));
    canvas.Fill(RoundedRect(48, 12, 49, 37, 0), kPanelEdge);
    return canvas;
}

}

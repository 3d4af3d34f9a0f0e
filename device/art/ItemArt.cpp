/*
 * Draws one launcher button as a picture of 171 by 144 pixels, from back to front: shadow, tile,
 * edge, badge, glyph, then the two names. The look supplies glyph, badge colours and names, while
 * the state picks the remaining colours and effects. Later calls paint over earlier ones, so their
 * order is the layering.
 */
#include "Pictures.h"
#include "Theme.h"

namespace art {

namespace {

constexpr int kTileWidth = 171;
constexpr int kTileHeight = 144;
constexpr Point kBadgeCentre { kTileWidth / 2.0f, 54 };
constexpr float kBadgeRadius = 31;

}

Canvas ItemTile(const ItemLook& look, TileState state)
{
    using namespace theme;
    Canvas canvas(kTileWidth, kTileHeight);
    const bool disabled = state == TileState::Disabled;
    const bool pressed = state == TileState::Pressed;

    // The tile leaves a margin for its shadow inside the picture.
    Shape tile = RoundedRect(4, 2, kTileWidth - 4, kTileHeight - 6, 16);
    // The shadow goes down first so the tile covers all but its rim. Moved 3 down, its shape ends
    // at y 141 of 144; a disabled tile gets none and looks flat.
    if (!disabled)
        canvas.Soften(Move(tile, 0, 3), 5, kShadow);
    Colour top = disabled ? kDisabledTop : pressed ? kPressedTop : kPanelTop;
    Colour bottom = disabled ? kDisabledBottom : pressed ? kPressedBottom : kPanelBottom;
    canvas.Fill(tile, Linear({ 0, 2 }, top, { 0, kTileHeight - 6.0f }, bottom));
    if (pressed) {
        canvas.Fill(tile,
            Radial({ kTileWidth / 2.0f, kTileHeight - 6.0f }, 110, kAccent.WithAlpha(0.28f), kAccent.WithAlpha(0)));
        // Shrinking by 1 before taking a band 2 wide keeps the line inside the tile: it covers
        // distances -2 to 0.
        canvas.Fill(Outline(Grow(tile, -1), 2), kAccent);
    } else {
        Colour edge = disabled ? kDisabledEdge : kPanelEdge;
        canvas.Fill(Outline(Grow(tile, -0.5f), 1.2f),
            Linear({ 0, 2 }, disabled ? edge : edge.Mix(Colour::Hex(0xFFFFFF), 0.25f), { 0, 60 }, edge));
    }

    Shape badge = Circle(kBadgeCentre, kBadgeRadius);
    Colour badge_top = disabled ? Colour::Hex(0x34404D) : Colour::Hex(look.badge_top);
    Colour badge_bottom = disabled ? Colour::Hex(0x28313C) : Colour::Hex(look.badge_bottom);
    if (pressed) {
        badge_top = badge_top.Mix(Colour::Hex(0xFFFFFF), 0.15f);
        badge_bottom = badge_bottom.Mix(Colour::Hex(0xFFFFFF), 0.1f);
        canvas.Soften(Grow(badge, 4), 10, badge_top.WithAlpha(0.45f));
    } else if (!disabled) {
        canvas.Soften(Move(badge, 0, 2), 4, kShadow);
    }
    canvas.Fill(badge,
        Linear({ 0, kBadgeCentre.y - kBadgeRadius }, badge_top, { 0, kBadgeCentre.y + kBadgeRadius }, badge_bottom));
    // The sheen's circle is centred at y 14 with radius 46, so it reaches y 60 on a badge that
    // spans 23 to 85.
    if (!disabled) {
        // A soft sheen on the upper half of the badge.
        canvas.Fill(
            Intersect(badge, Circle({ kBadgeCentre.x, kBadgeCentre.y - 40 }, 46)), Colour::Hex(0xFFFFFF), 0.12f);
    }
    Colour ink = disabled ? kDisabledInk : Colour::Hex(0xFFFFFF);
    canvas.Fill(GlyphShape(look.glyph, kBadgeCentre, 34), ink);

    // DT_NOPREFIX keeps an ampersand in a name from turning into an underline.
    const UINT centred = DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    DrawText(canvas, RECT { 4, 90, kTileWidth - 4, 115 }, look.korean, kLabelFont, centred,
        Solid(disabled ? kDisabledInk : kText));
    DrawText(canvas, RECT { 4, 115, kTileWidth - 4, 133 }, look.english, kCaptionFont, centred,
        Solid(disabled    ? kDisabledInk.Mix(kDisabledTop, 0.3f)
                : pressed ? kAccent
                          : kSubtext));
    return canvas;
}

}

/*
 * Builds each glyph as one shape, combined from boxes, lines, arcs and dots by union and
 * subtraction. GlyphShape makes a Layout from the centre and size, and the Layout turns unit
 * coordinates and lengths into picture ones before the shapes are made, so a glyph scales as a
 * whole. Nothing is drawn here: the caller fills the returned shape with its own paint.
 */
#include "Icons.h"

#include <vector>

namespace art {

namespace {

// Glyphs are laid out on a unit square from -1 to 1; these place the
// unit square's coordinates on the picture.
class Layout {
public:
    // The unit is half the size, as the square spans 2: a size of 22 makes a unit of 11, and
    // At(-1, 0) lies 11 pixels left of the centre.
    Layout(Point centre, float size)
        : m_centre(centre)
        , m_unit(size / 2)
    {
    }
    Point At(float x, float y) const { return { m_centre.x + x * m_unit, m_centre.y + y * m_unit }; }
    float Of(float length) const { return length * m_unit; }
    Shape Box(float left, float top, float right, float bottom, float radius) const
    {
        Point a = At(left, top), b = At(right, bottom);
        return RoundedRect(a.x, a.y, b.x, b.y, Of(radius));
    }
    Shape Line(float x1, float y1, float x2, float y2, float width) const
    {
        return Capsule(At(x1, y1), At(x2, y2), Of(width));
    }
    // Only the position and lengths are scaled; the angles are degrees and pass through as they
    // are.
    Shape Ring(float x, float y, float radius, float width, float from, float to) const
    {
        return Arc(At(x, y), Of(radius), Of(width), from, to);
    }
    Shape Dot(float x, float y, float radius) const { return Circle(At(x, y), Of(radius)); }
    // Takes its own copy, because the corners are overwritten in place and then moved into the
    // polygon.
    Shape Corners(std::vector<Point> unit_corners) const
    {
        for (Point& corner : unit_corners)
            corner = At(corner.x, corner.y);
        return Polygon(std::move(unit_corners));
    }
    Point centre() const { return m_centre; }
    // The constructor halves the size, so the factor 2 makes up for it: a unit of 11 scaled by 1.4
    // becomes 15.4.
    Layout Scaled(float factor) const { return Layout(m_centre, 2 * m_unit * factor); }

private:
    Point m_centre;
    float m_unit;
};

Shape SpeakerBody(const Layout& u)
{
    return Grow(u.Corners({ { -0.86f, -0.26f }, { -0.44f, -0.26f }, { 0.0f, -0.66f }, { 0.0f, 0.66f },
                    { -0.44f, 0.26f }, { -0.86f, 0.26f } }),
        u.Of(0.06f));
}

// Eight copies of the top tooth, 45 degrees apart. Each starts at 0.4, well inside the disc's
// radius of 0.62, so no gap shows at its foot, and clear of the hole of 0.27 that is cut last.
Shape Gear(const Layout& u)
{
    Shape gear = u.Dot(0, 0, 0.62f);
    for (int tooth = 0; tooth < 8; ++tooth)
        gear = Union(gear, Rotate(u.Box(-0.17f, -0.96f, 0.17f, -0.4f, 0.08f), u.centre(), tooth * 45.0f));
    return Subtract(gear, u.Dot(0, 0, 0.27f));
}

Shape Handset(const Layout& square)
{
    // A receiver as the usual telephone sign: a slim curved grip with a
    // broad ear piece at its upper end and a mouth piece at its lower end,
    // both turned towards the hollow of the curve. It fills little of its
    // square, so it is drawn larger.
    const Layout u = square.Scaled(1.4f);
    // The centre of the grip's arc, up and to the right. With y growing downwards, 100 degrees
    // ends near (0.43, 0.48) at the mouth piece and 170 near (-0.48, -0.43) at the ear piece.
    // Moving this point or the radius parts the grip from them.
    const Point hollow = u.At(0.62f, -0.62f);
    Shape grip = Arc(hollow, u.Of(1.12f), u.Of(0.3f), 100, 170);
    // Each piece turns about the middle of its own box, so the tilt does not shift it.
    Shape ear = Rotate(u.Box(-0.72f, -0.54f, -0.2f, -0.1f, 0.16f), u.At(-0.46f, -0.32f), -22);
    Shape mouth = Rotate(u.Box(0.1f, 0.2f, 0.54f, 0.72f, 0.16f), u.At(0.32f, 0.46f), 22);
    return Union(grip, Union(ear, mouth));
}

}

Shape GlyphShape(Glyph glyph, Point centre, float size)
{
    Layout u(centre, size);
    switch (glyph) {
    case Glyph::Navigation:
        return Grow(u.Corners({ { 0, -0.92f }, { 0.7f, 0.82f }, { 0, 0.42f }, { -0.7f, 0.82f } }), u.Of(0.04f));
    case Glyph::Television:
        return Union(Union(Outline(u.Box(-0.9f, -0.5f, 0.9f, 0.72f, 0.16f), u.Of(0.15f)),
                         Union(u.Line(0, -0.5f, -0.38f, -0.92f, 0.13f), u.Line(0, -0.5f, 0.38f, -0.92f, 0.13f))),
            Union(u.Line(-0.34f, 0.94f, 0.34f, 0.94f, 0.13f),
                Grow(u.Corners({ { -0.18f, -0.18f }, { 0.3f, 0.11f }, { -0.18f, 0.4f } }), u.Of(0.03f))));
    case Glyph::Headset:
        // The band is the upper half circle, 180 to 360 degrees. The thin arc from 30 to 80
        // degrees is the microphone's arm, ending close to the dot at (0.07, 0.91).
        return Union(Union(u.Ring(0, 0.05f, 0.74f, 0.15f, 180, 360),
                         Union(u.Box(-0.96f, -0.04f, -0.52f, 0.58f, 0.14f), u.Box(0.52f, -0.04f, 0.96f, 0.58f, 0.14f))),
            Union(u.Ring(0, 0.2f, 0.72f, 0.11f, 30, 80), u.Dot(0.07f, 0.91f, 0.13f)));
    case Glyph::Handset:
        return Handset(u);
    case Glyph::Envelope:
        return Union(Outline(u.Box(-0.92f, -0.64f, 0.92f, 0.64f, 0.14f), u.Of(0.14f)),
            Union(u.Line(-0.72f, -0.42f, 0, 0.12f, 0.14f), u.Line(0, 0.12f, 0.72f, -0.42f, 0.14f)));
    case Glyph::Meter:
        // The scale sweeps 250 degrees, from 145 to 395 (35 past a full turn), which leaves the
        // gap centred at the bottom.
        return Union(Union(u.Ring(0, 0.16f, 0.8f, 0.15f, 145, 395), u.Line(0, 0.16f, 0.42f, -0.3f, 0.15f)),
            Union(u.Dot(0, 0.16f, 0.16f), u.Line(-0.3f, 0.74f, 0.3f, 0.74f, 0.15f)));
    case Glyph::Gear:
        return Gear(u);
    case Glyph::ShieldCheck:
        // The tick is cut out of the shield, so whatever lies beneath shows through it.
        return Subtract(Grow(u.Corners({ { 0, -0.94f }, { 0.76f, -0.62f }, { 0.7f, 0.12f }, { 0.42f, 0.6f },
                                 { 0, 0.92f }, { -0.42f, 0.6f }, { -0.7f, 0.12f }, { -0.76f, -0.62f } }),
                            u.Of(0.04f)),
            Union(u.Line(-0.32f, 0.0f, -0.06f, 0.28f, 0.17f), u.Line(-0.06f, 0.28f, 0.36f, -0.22f, 0.17f)));
    case Glyph::Camera:
        // The inner Subtract makes a ring from 0.24 to 0.42; cutting only that out of the body
        // leaves a solid lens in the middle.
        return Subtract(Union(u.Box(-0.92f, -0.5f, 0.92f, 0.74f, 0.16f), u.Box(-0.36f, -0.74f, 0.36f, -0.4f, 0.1f)),
            Subtract(u.Dot(0, 0.12f, 0.42f), u.Dot(0, 0.12f, 0.24f)));
    case Glyph::Speaker:
        return Union(
            SpeakerBody(u), Union(u.Ring(0.02f, 0, 0.42f, 0.13f, -45, 45), u.Ring(0.02f, 0, 0.76f, 0.13f, -48, 48)));
    case Glyph::SpeakerMuted:
        return Union(
            SpeakerBody(u), Union(u.Line(0.32f, -0.3f, 0.9f, 0.3f, 0.15f), u.Line(0.32f, 0.3f, 0.9f, -0.3f, 0.15f)));
    case Glyph::Exclamation:
        return Union(u.Line(0, -0.62f, 0, 0.16f, 0.24f), u.Dot(0, 0.56f, 0.14f));
    }
    // Reached only by a value that no case names; a dot of radius 0 stands in for a glyph.
    return u.Dot(0, 0, 0);
}

}

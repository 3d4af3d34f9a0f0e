/*
 * Builds shapes as closures that map a point to its signed distance; no pixel is drawn here. The
 * basic shapes capture their measurements, and the combining functions capture other shapes by
 * value, so a result stays valid after its parts are gone. Each wrapper adds a call for every
 * point asked. Intersect and Subtract give the right sign everywhere, but near corners their value
 * can be less than the true distance.
 */
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace art {

namespace {

float Length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

float Radians(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

// Projects p onto the line and clamps to the segment's ends: from (0, 0) to (10, 0), the point
// (13, 4) gives t = 1 and distance 5. When both ends coincide, t stays 0 and no division by zero
// happens.
float SegmentDistance(Point p, Point a, Point b)
{
    float px = p.x - a.x, py = p.y - a.y;
    float bx = b.x - a.x, by = b.y - a.y;
    float length_squared = bx * bx + by * by;
    float t = length_squared > 0 ? std::clamp((px * bx + py * by) / length_squared, 0.0f, 1.0f) : 0.0f;
    return Length(px - bx * t, py - by * t);
}

}

Shape Circle(Point centre, float radius)
{
    return [=](float x, float y) { return Length(x - centre.x, y - centre.y) - radius; };
}

Shape RoundedRect(float left, float top, float right, float bottom, float radius)
{
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    const float hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
    // Measures to an inner box smaller by the radius, then subtracts the radius. For a box 20 by
    // 10 at the origin with radius 2, the point (21, 12) has qx 3 and qy 4, so 5 - 2 = 3 outside;
    // the centre gives -3 - 2 = -5. The radius should not exceed half the shorter side.
    return [=](float x, float y) {
        float qx = std::abs(x - cx) - hx;
        float qy = std::abs(y - cy) - hy;
        return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Shape Capsule(Point from, Point to, float width)
{
    return [=](float x, float y) { return SegmentDistance({ x, y }, from, to) - width / 2; };
}

Shape Polygon(std::vector<Point> corners)
{
    return [corners = std::move(corners)](float x, float y) {
        float nearest = 1e9f;
        bool inside = false;
        // j trails i and starts at the last corner, which closes the polygon. With no corners the
        // loop doesn't run and every point counts as far outside.
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const Point& a = corners[i];
            const Point& b = corners[j];
            nearest = std::min(nearest, SegmentDistance({ x, y }, a, b));
            // Counts the edges crossed to the right of the point; an odd number means inside. A
            // level edge fails the first test, so the division never meets a zero.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside ? -nearest : nearest;
    };
}

Shape Arc(Point centre, float radius, float width, float from_degrees, float to_degrees)
{
    const float from = Radians(from_degrees), to = Radians(to_degrees);
    const Point start { centre.x + radius * std::cos(from), centre.y + radius * std::sin(from) };
    const Point end { centre.x + radius * std::cos(to), centre.y + radius * std::sin(to) };
    return [=](float x, float y) {
        float angle = std::atan2(y - centre.y, x - centre.x);
        float span = to - from;
        // Adding two full turns keeps fmod's input positive. For an arc from 150 to 390 degrees, a
        // point at 0 gives 570, then 210, which is within the span of 240. An arc past three
        // o'clock therefore needs an end above 360.
        float along = std::fmod(angle - from + 4 * std::numbers::pi_v<float>, 2 * std::numbers::pi_v<float>);
        if (along <= span)
            return std::abs(Length(x - centre.x, y - centre.y) - radius) - width / 2;
        return std::min(Length(x - start.x, y - start.y), Length(x - end.x, y - end.y)) - width / 2;
    };
}

Shape Union(Shape a, Shape b)
{
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Shape Subtract(Shape from, Shape cut)
{
    return [=](float x, float y) { return std::max(from(x, y), -cut(x, y)); };
}

Shape Intersect(Shape a, Shape b)
{
    return [=](float x, float y) { return std::max(a(x, y), b(x, y)); };
}

Shape Outline(Shape shape, float width)
{
    return [=](float x, float y) { return std::abs(shape(x, y)) - width / 2; };
}

Shape Grow(Shape shape, float pixels)
{
    return [=](float x, float y) { return shape(x, y) - pixels; };
}

Shape Move(Shape shape, float dx, float dy)
{
    return [=](float x, float y) { return shape(x - dx, y - dy); };
}

Shape Rotate(Shape shape, Point centre, float degrees)
{
    const float c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
    return [=](float x, float y) {
        float dx = x - centre.x, dy = y - centre.y;
        // Turns the sample point backwards to turn the shape forwards. At 90 degrees a point 10
        // below the centre reads the shape 10 to the right of it, so the right side moves to the
        // bottom.
        return shape(centre.x + dx * c + dy * s, centre.y - dx * s + dy * c);
    };
}

}

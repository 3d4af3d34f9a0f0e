#pragma once

#include <functional>
#include <vector>

namespace art {

// A shape as its signed distance in pixels: negative inside, positive
// outside, zero on the edge. Distances give smooth edges, outlines, glows
// and soft shadows from one description.
using Shape = std::function<float(float x, float y)>;

struct Point {
    float x { 0 };
    float y { 0 };
};

Shape Circle(Point centre, float radius);
Shape RoundedRect(float left, float top, float right, float bottom, float radius);
// A line of the given width with round ends.
Shape Capsule(Point from, Point to, float width);
// A closed polygon, its corners in order.
Shape Polygon(std::vector<Point> corners);
// A band of the given width along a circle, from one angle to the other
// (degrees, clockwise from three o'clock as the screen's y runs down),
// with round ends.
Shape Arc(Point centre, float radius, float width, float from_degrees, float to_degrees);

Shape Union(Shape a, Shape b);
Shape Subtract(Shape from, Shape cut);
Shape Intersect(Shape a, Shape b);
// The band of the given width along the shape's edge.
Shape Outline(Shape shape, float width);
// The shape grown (positive) or shrunk (negative) by a number of pixels.
Shape Grow(Shape shape, float pixels);
Shape Move(Shape shape, float dx, float dy);
// The shape turned about a point, by degrees clockwise.
Shape Rotate(Shape shape, Point centre, float degrees);

}

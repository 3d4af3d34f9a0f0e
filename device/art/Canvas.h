#pragma once

#include "Shapes.h"

#include "platform/picture/DecodedImage.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace art {

// A colour with straight alpha, each part 0 to 1.
struct Colour {
    float r { 0 };
    float g { 0 };
    float b { 0 };
    float a { 1 };

    // From 0xRRGGBB.
    static Colour Hex(std::uint32_t rgb, float alpha = 1.0f);
    Colour WithAlpha(float alpha) const { return { r, g, b, alpha }; }
    Colour Mix(const Colour& other, float t) const;
};

// What fills a shape, by position.
using Paint = std::function<Colour(float x, float y)>;

Paint Solid(Colour colour);
// From `from` at one point to `to` at the other, constant across.
Paint Linear(Point start, Colour from, Point end, Colour to);
// From `inner` at the centre to `outer` at the radius and beyond.
Paint Radial(Point centre, float radius, Colour inner, Colour outer);

// Coverage of each pixel, 0 to 1, rows top-down.
struct Mask {
    int width { 0 };
    int height { 0 };
    std::vector<float> coverage;
};

// A picture being drawn: premultiplied colours, composed with "over".
class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }

    void Fill(const Shape& shape, const Paint& paint, float opacity = 1.0f);
    void Fill(const Shape& shape, Colour colour, float opacity = 1.0f) { Fill(shape, Solid(colour), opacity); }
    // A soft edge that fades from the shape's edge outwards (and inwards)
    // over `softness` pixels: shadows and glows.
    void Soften(const Shape& shape, float softness, Colour colour);
    // A mask placed with its top left corner at x, y.
    void FillMask(const Mask& mask, int x, int y, const Paint& paint);

    // Straight alpha, 0xAARRGGBB; `opaque` flattens the picture onto black
    // and leaves no alpha.
    ce::DecodedImage Picture(bool opaque) const;

private:
    void Over(int x, int y, Colour colour, float coverage);

    int m_width;
    int m_height;
    // Premultiplied red, green, blue and alpha of each pixel.
    std::vector<Colour> m_pixels;
};

}

/*
 * Draws by sampling: a shape gives a signed distance for a point, negative inside, and a paint
 * gives its colour there. The fills turn distance or mask into coverage and hand each pixel to
 * Over, which composes it onto the premultiplied store. Later calls therefore lie on top of
 * earlier ones, and Picture converts the result to packed pixels at the end.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace art {

Colour Colour::Hex(std::uint32_t rgb, float alpha)
{
    return { ((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha };
}

Colour Colour::Mix(const Colour& other, float t) const
{
    return { r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t, a + (other.a - a) * t };
}

Paint Solid(Colour colour)
{
    // Captured by value, here and in the gradients, so a paint may outlive the arguments it was
    // made from.
    return [=](float, float) { return colour; };
}

Paint Linear(Point start, Colour from, Point end, Colour to)
{
    const float dx = end.x - start.x, dy = end.y - start.y;
    // The floor avoids a division by zero when both points coincide; t is then 0 and `from` fills
    // everything.
    const float length_squared = std::max(dx * dx + dy * dy, 1e-6f);
    return [=](float x, float y) {
        float t = std::clamp(((x - start.x) * dx + (y - start.y) * dy) / length_squared, 0.0f, 1.0f);
        return from.Mix(to, t);
    };
}

Paint Radial(Point centre, float radius, Colour inner, Colour outer)
{
    return [=](float x, float y) {
        float t = std::clamp(std::hypot(x - centre.x, y - centre.y) / radius, 0.0f, 1.0f);
        return inner.Mix(outer, t);
    };
}

Canvas::Canvas(int width, int height)
    : m_width(width)
    , m_height(height)
    , m_pixels(static_cast<std::size_t>(width) * height, Colour { 0, 0, 0, 0 })
{
}

// Does not check x and y, so callers must stay inside the canvas. The incoming colour is straight
// and is multiplied by its alpha here: alpha 0.5 over a stored 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
void Canvas::Over(int x, int y, Colour colour, float coverage)
{
    float alpha = colour.a * coverage;
    if (alpha <= 0)
        return;
    Colour& under = m_pixels[static_cast<std::size_t>(y) * m_width + x];
    float keep = 1 - alpha;
    under.r = colour.r * alpha + under.r * keep;
    under.g = colour.g * alpha + under.g * keep;
    under.b = colour.b * alpha + under.b * keep;
    under.a = alpha + under.a * keep;
}

void Canvas::Fill(const Shape& shape, const Paint& paint, float opacity)
{
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            // Sampled at the pixel's centre. A distance of 0.25 outside the edge leaves a coverage
            // of 0.25.
            float px = x + 0.5f, py = y + 0.5f;
            // The edge is one pixel wide: half a pixel either side of it.
            float coverage = std::clamp(0.5f - shape(px, py), 0.0f, 1.0f);
            if (coverage > 0)
                Over(x, y, paint(px, py), coverage * opacity);
        }
    }
}

void Canvas::Soften(const Shape& shape, float softness, Colour colour)
{
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            // With a softness of 10, t runs from 1 at 5 pixels inside to 0 at 5 pixels outside,
            // and is 0.5 on the edge. The softness must not be 0.
            float t = std::clamp(0.5f - shape(x + 0.5f, y + 0.5f) / softness, 0.0f, 1.0f);
            // Smooth at both ends, so that no ring shows where it starts.
            Over(x, y, colour, t * t * (3 - 2 * t));
        }
    }
}

// The mask may hang over any side of the canvas; what falls outside is skipped. The paint is asked
// at canvas positions, so a gradient does not move with the mask.
void Canvas::FillMask(const Mask& mask, int left, int top, const Paint& paint)
{
    for (int y = 0; y < mask.height; ++y) {
        int ty = top + y;
        if (ty < 0 || ty >= m_height)
            continue;
        for (int x = 0; x < mask.width; ++x) {
            int tx = left + x;
            float coverage = mask.coverage[static_cast<std::size_t>(y) * mask.width + x];
            if (tx >= 0 && tx < m_width && coverage > 0)
                Over(tx, ty, paint(tx + 0.5f, ty + 0.5f), coverage);
        }
    }
}

ce::DecodedImage Canvas::Picture(bool opaque) const
{
    ce::DecodedImage picture;
    picture.width = m_width;
    picture.height = m_height;
    picture.has_alpha = !opaque;
    picture.pixels.reserve(m_pixels.size());
    auto byte
        = [](float value) { return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); };
    for (const Colour& pixel : m_pixels) {
        // Premultiplied colours are the picture flattened onto black.
        float divisor = opaque || pixel.a <= 0 ? 1.0f : pixel.a;
        std::uint32_t alpha = opaque ? 0 : byte(pixel.a);
        picture.pixels.push_back(
            alpha << 24 | byte(pixel.r / divisor) << 16 | byte(pixel.g / divisor) << 8 | byte(pixel.b / divisor));
    }
    return picture;
}

}

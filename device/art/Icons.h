#pragma once

#include "Shapes.h"

namespace art {

// The glyphs of the terminal's pictures, drawn from shapes in a square of
// `size` pixels around `centre`.
enum class Glyph {
    Navigation,
    Television,
    Headset,
    Handset,
    Envelope,
    Meter,
    Gear,
    ShieldCheck,
    Camera,
    Speaker,
    SpeakerMuted,
    Exclamation,
};

Shape GlyphShape(Glyph glyph, Point centre, float size);

}

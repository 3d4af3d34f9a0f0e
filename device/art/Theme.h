#pragma once

#include "Canvas.h"
#include "Text.h"

namespace art::theme {

// One dark automotive look for every picture of the terminal: deep navy
// grounds, raised panels with a fine light edge, one cyan accent, white
// text with blue-grey secondary text, and a colour of its own for each
// program's badge.
inline const Colour kGroundTop = Colour::Hex(0x0E1620);
inline const Colour kGroundBottom = Colour::Hex(0x070B10);
inline const Colour kBarTop = Colour::Hex(0x16212E);
inline const Colour kBarBottom = Colour::Hex(0x0F1721);
inline const Colour kPanelTop = Colour::Hex(0x1C2938);
inline const Colour kPanelBottom = Colour::Hex(0x131C27);
inline const Colour kPanelEdge = Colour::Hex(0x2E4056);
inline const Colour kPressedTop = Colour::Hex(0x21364C);
inline const Colour kPressedBottom = Colour::Hex(0x172738);
inline const Colour kDisabledTop = Colour::Hex(0x151C25);
inline const Colour kDisabledBottom = Colour::Hex(0x10161E);
inline const Colour kDisabledEdge = Colour::Hex(0x1F2935);
inline const Colour kDisabledInk = Colour::Hex(0x4C5A69);
inline const Colour kAccent = Colour::Hex(0x38C9F5);
inline const Colour kAccentDeep = Colour::Hex(0x1686C4);
inline const Colour kText = Colour::Hex(0xEEF4FA);
inline const Colour kSubtext = Colour::Hex(0x8CA0B5);
inline const Colour kAmber = Colour::Hex(0xFFB23E);
inline const Colour kAlert = Colour::Hex(0xFF5B4F);
inline const Colour kShadow = Colour::Hex(0x000000, 0.55f);

// NanumSquare: the host's Korean faces (fonts-nanum).
inline constexpr std::u16string_view kFace = u"NanumSquare";
inline const Font kLabelFont { kFace, -19, FW_BOLD };
inline const Font kCaptionFont { kFace, -11, FW_BOLD };

}

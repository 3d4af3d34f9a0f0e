#pragma once

#include "Canvas.h"
#include "Icons.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace art {

// The home screen's own pictures.
Canvas HomeBackground();
Canvas Logo();
Canvas Antenna(int level);
Canvas VolumeButton(bool muted);

// A launcher item's button: its program's badge and names, in one of the
// three states a button shows.
enum class TileState { Normal, Pressed, Disabled };

struct ItemLook {
    Glyph glyph;
    std::uint32_t badge_top;
    std::uint32_t badge_bottom;
    std::u16string_view korean;
    std::u16string_view english;
};

Canvas ItemTile(const ItemLook& look, TileState state);

// The screens of the terminal's other programs, as the sample shows them:
// the program's badge and names over what it does.
Canvas ProgramScreen(const ItemLook& look, std::u16string_view description);
// The system's desktop and its task bar.
Canvas Desktop();
Canvas TaskBar();

// The launcher's message popup and the volume bar.
Canvas PopupBackground();
Canvas PopupIcon();
enum class PopupButton { Ok, No };
Canvas PopupButtonPicture(PopupButton button, bool pressed);
Canvas VolumeBarBackground();
Canvas VolumeBarSegment();

// The click of a tapped button: a short PCM WAVE file.
std::string ClickSound();

}

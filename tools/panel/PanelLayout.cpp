/*
 * Holds the panel's geometry as constant tables and answers questions about it. At and OfKey turn
 * a click or a key into a control, and Of finds a control by its id. SliderValue and SliderX
 * convert between a pixel and a value over the range that RangeOf gives, each rounding to the
 * nearest so that a value survives the way there and back.
 */
#include "PanelLayout.h"

#include <algorithm>
#include <array>

namespace panel {

namespace {

// Each ControlId has one entry here, which Of relies on. The rectangles do not overlap, so the
// order of the entries does not decide what At finds.
constexpr std::array kControls {
    Control { ControlId::CallService, ControlKind::Hold, { 12, 28, 160, 60 }, u"Call service", u"C" },
    Control { ControlId::LauncherKey, ControlKind::Hold, { 168, 28, 316, 60 }, u"Launcher", u"Home" },
    Control { ControlId::VolumeDown, ControlKind::Hold, { 12, 66, 160, 98 }, u"Volume -", u"-" },
    Control { ControlId::VolumeUp, ControlKind::Hold, { 168, 66, 316, 98 }, u"Volume +", u"+" },
    Control { ControlId::RearCamera, ControlKind::Toggle, { 12, 104, 316, 136 }, u"Rear camera line", u"R" },
    Control { ControlId::Rssi, ControlKind::Slider, { 64, 190, 238, 212 }, u"RSSI", u"" },
    Control { ControlId::EcIo, ControlKind::Slider, { 64, 218, 238, 240 }, u"Ec/Io", u"" },
    Control { ControlId::NoModem, ControlKind::Button, { 212, 246, 316, 274 }, u"No modem", u"" },
    Control { ControlId::CardFolder, ControlKind::Field, { 12, 302, 316, 328 }, u"the sample card", u"" },
    Control { ControlId::CardInsert, ControlKind::Button, { 12, 334, 160, 364 }, u"Insert card", u"" },
    Control { ControlId::CardRemove, ControlKind::Button, { 168, 334, 316, 364 }, u"Remove card", u"" },
    Control { ControlId::Screenshot, ControlKind::Button, { 508, 24, 628, 54 }, u"Screenshot", u"" },
    Control { ControlId::Backup, ControlKind::Button, { 332, 404, 428, 432 }, u"Backup", u"" },
    Control { ControlId::PowerSave, ControlKind::Button, { 432, 404, 528, 432 }, u"Power save", u"" },
    Control { ControlId::ServiceTaps, ControlKind::Button, { 532, 404, 628, 432 }, u"Service taps", u"" },
    Control { ControlId::LeaveToDesktop, ControlKind::Button, { 332, 438, 478, 466 }, u"Leave to desktop", u"" },
    Control { ControlId::RestartLauncher, ControlKind::Button, { 482, 438, 628, 466 }, u"Restart launcher", u"" },
};

constexpr std::array kSections {
    PanelLayout::Section { u"KEYS", { 12, 8 } },
    PanelLayout::Section { u"MODEM", { 12, 170 } },
    PanelLayout::Section { u"SD CARD", { 12, 282 } },
    PanelLayout::Section { u"TERMINAL", { 332, 8 } },
    PanelLayout::Section { u"PROGRAMS", { 332, 60 } },
    PanelLayout::Section { u"DEBUG OUTPUT", { 332, 160 } },
    PanelLayout::Section { u"COMMANDS", { 332, 384 } },
};

// The keys that work the hardware keys and the camera line, besides the
// one each button shows: the keypad's + and -, and Shift with = for +.
struct KeyControl {
    WPARAM key;
    ControlId id;
};
// Letters stand for their virtual keys, which equal the capital's character code, so C matches
// with or without Shift.
constexpr std::array kKeys {
    KeyControl { 'C', ControlId::CallService },
    KeyControl { VK_HOME, ControlId::LauncherKey },
    KeyControl { VK_OEM_MINUS, ControlId::VolumeDown },
    KeyControl { VK_SUBTRACT, ControlId::VolumeDown },
    KeyControl { VK_OEM_PLUS, ControlId::VolumeUp },
    KeyControl { VK_ADD, ControlId::VolumeUp },
    KeyControl { 'R', ControlId::RearCamera },
};

bool Inside(const RECT& rect, POINT point)
{
    // The right and bottom edges are outside: x 159 belongs to Call service, x 160 does not.
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

}

std::span<const Control> PanelLayout::Controls()
{
    return kControls;
}

const Control& PanelLayout::Of(ControlId id)
{
    // Dereferenced without a check, so a new ControlId needs its entry in kControls before it is
    // asked for.
    return *std::find_if(kControls.begin(), kControls.end(), [id](const Control& c) { return c.id == id; });
}

const Control* PanelLayout::At(POINT point)
{
    auto it = std::find_if(kControls.begin(), kControls.end(), [point](const Control& c) { return Inside(c.rect, point); });
    return it == kControls.end() ? nullptr : &*it;
}

const Control* PanelLayout::OfKey(WPARAM virtual_key)
{
    auto it = std::find_if(kKeys.begin(), kKeys.end(), [virtual_key](const KeyControl& k) { return k.key == virtual_key; });
    return it == kKeys.end() ? nullptr : &Of(it->id);
}

SliderRange PanelLayout::RangeOf(ControlId slider)
{
    // Any id but Rssi gets the Ec/Io range, so this is meant for the two sliders only.
    return slider == ControlId::Rssi ? kRssiRange : kEcIoRange;
}

int PanelLayout::SliderValue(const Control& slider, int x)
{
    SliderRange range = RangeOf(slider.id);
    // The distance from the first to the last pixel, so that both ends of the range can be
    // reached. For RSSI it is 238 - 64 - 1 = 173.
    int width = slider.rect.right - slider.rect.left - 1;
    // A drag beyond either end stays at that end's value.
    int offset = std::clamp(x - static_cast<int>(slider.rect.left), 0, width);
    int span = range.highest - range.lowest;
    // Rounded to the nearest whole step.
    return range.lowest + (offset * span + width / 2) / width;
}

int PanelLayout::SliderX(const Control& slider, int value)
{
    SliderRange range = RangeOf(slider.id);
    int width = slider.rect.right - slider.rect.left - 1;
    int span = range.highest - range.lowest;
    int step = std::clamp(value, range.lowest, range.highest) - range.lowest;
    // The RSSI value -88 is step 37, which gives 64 + (37 * 173 + 37) / 75 = 149. SliderValue
    // turns 149 back into -88.
    return static_cast<int>(slider.rect.left) + (step * width + span / 2) / span;
}

std::span<const PanelLayout::Section> PanelLayout::Sections()
{
    return kSections;
}

}

#pragma once

#include "platform/window/WindowTypes.h"

#include <span>
#include <string_view>

namespace panel {

// Every control of the panel.
enum class ControlId {
    CallService,
    LauncherKey,
    VolumeDown,
    VolumeUp,
    RearCamera,
    Rssi,
    EcIo,
    NoModem,
    CardFolder,
    CardInsert,
    CardRemove,
    Backup,
    PowerSave,
    ServiceTaps,
    LeaveToDesktop,
    RestartLauncher,
    Screenshot,
};

enum class ControlKind {
    // Held from the press to the release, as a hardware key is.
    Hold,
    // On at one click, off at the next.
    Toggle,
    // A value between two ends, set where it is pressed and dragged.
    Slider,
    // A line of text typed in.
    Field,
    // Does its work when let go over it.
    Button,
};

struct Control {
    ControlId id;
    ControlKind kind;
    RECT rect;
    std::u16string_view label;
    // The key that works it, as the button shows it; empty for none.
    std::u16string_view shortcut;
};

// A slider's ends and step, in its unit.
struct SliderRange {
    int lowest;
    int highest;
};

// Where everything of the panel sits in its window. The window is as high
// as the terminal's screen, to stand beside it.
class PanelLayout {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    static std::span<const Control> Controls();
    static const Control& Of(ControlId id);
    // The control under a point of the window, or null.
    static const Control* At(POINT point);
    // The control a key works (its virtual key), or null.
    static const Control* OfKey(WPARAM virtual_key);

    static constexpr SliderRange kRssiRange { -125, -50 };
    static constexpr SliderRange kEcIoRange { -20, 0 };
    // The value a slider takes at a point along it, and where a value sits.
    static int SliderValue(const Control& slider, int x);
    static int SliderX(const Control& slider, int value);
    static SliderRange RangeOf(ControlId slider);

    // The headings of the sections and the places of what they show.
    struct Section {
        std::u16string_view title;
        POINT at;
    };
    static std::span<const Section> Sections();

    static constexpr RECT kBacklight { 12, 142, 316, 162 };
    static constexpr RECT kRssiText { 12, 190, 316, 212 };
    static constexpr RECT kEcIoText { 12, 218, 316, 240 };
    static constexpr RECT kAntenna { 12, 246, 204, 274 };
    static constexpr RECT kCardContent { 12, 368, 316, 386 };
    static constexpr RECT kStatus { 12, 396, 316, 470 };
    static constexpr RECT kVolume { 332, 26, 500, 52 };
    static constexpr RECT kPrograms { 332, 80, 628, 152 };
    static constexpr int kProgramRow = 18;
    static constexpr RECT kDebugOutput { 332, 180, 628, 376 };
    static constexpr int kDebugRow = 14;
};

}

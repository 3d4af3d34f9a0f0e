// Where the panel's controls sit: what a person clicks must be one
// control, inside the window, and a slider must give back the value it
// shows.

#include "PanelLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using panel::Control;
using panel::ControlId;
using panel::ControlKind;
using panel::PanelLayout;

std::string Name(const Control& control)
{
    return std::string(control.label.begin(), control.label.end());
}

bool Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST(PanelLayout, EveryControlLiesInsideTheWindowAndOverNoOther)
{
    auto controls = PanelLayout::Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const RECT& rect = controls[i].rect;
        EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= PanelLayout::kWidth
            && rect.bottom <= PanelLayout::kHeight && rect.left < rect.right && rect.top < rect.bottom)
            << Name(controls[i]);
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(Overlap(rect, controls[j].rect)) << Name(controls[i]) << " and " << Name(controls[j]);
        POINT middle { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
        ASSERT_NE(PanelLayout::At(middle), nullptr) << Name(controls[i]);
        EXPECT_EQ(PanelLayout::At(middle)->id, controls[i].id) << Name(controls[i]);
    }
}

TEST(PanelLayout, TheKeysShownOnTheButtonsWorkThem)
{
    struct Case {
        WPARAM key;
        ControlId id;
    };
    const Case cases[] = {
        { 'C', ControlId::CallService },
        { VK_HOME, ControlId::LauncherKey },
        { VK_OEM_MINUS, ControlId::VolumeDown },
        { VK_SUBTRACT, ControlId::VolumeDown },
        { VK_OEM_PLUS, ControlId::VolumeUp },
        { VK_ADD, ControlId::VolumeUp },
        { 'R', ControlId::RearCamera },
    };
    for (const Case& c : cases) {
        const Control* control = PanelLayout::OfKey(c.key);
        ASSERT_NE(control, nullptr) << c.key;
        EXPECT_EQ(control->id, c.id) << c.key;
        EXPECT_FALSE(control->shortcut.empty()) << Name(*control) << " shows its key";
    }
    EXPECT_EQ(PanelLayout::OfKey('X'), nullptr);
    for (const Control& control : PanelLayout::Controls()) {
        bool hardware = control.kind == ControlKind::Hold || control.kind == ControlKind::Toggle;
        EXPECT_EQ(!control.shortcut.empty(), hardware) << Name(control) << ": the keys and the line have a key each";
    }
}

TEST(PanelLayout, ASliderGivesBackEveryValueAtThePlaceItShowsIt)
{
    for (ControlId id : { ControlId::Rssi, ControlId::EcIo }) {
        const Control& slider = PanelLayout::Of(id);
        panel::SliderRange range = PanelLayout::RangeOf(id);
        for (int value = range.lowest; value <= range.highest; ++value)
            EXPECT_EQ(PanelLayout::SliderValue(slider, PanelLayout::SliderX(slider, value)), value) << Name(slider);
        EXPECT_EQ(PanelLayout::SliderValue(slider, slider.rect.left - 50), range.lowest) << "left of it";
        EXPECT_EQ(PanelLayout::SliderValue(slider, slider.rect.right + 50), range.highest) << "right of it";
    }
}

}

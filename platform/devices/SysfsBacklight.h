#pragma once

#include "platform/core/Win32Types.h"

#include <string>

namespace ce {

// The display backlight of a unit, through the kernel's backlight class
// (/sys/class/backlight/NAME: brightness, max_brightness, bl_power).
//
// "BKL1:" speaks device values d = (level + 1) x 2; its low byte 0 or 1
// means off. Level L from 0 to the top level T lights the panel at
// max_brightness x (L + 1) / (T + 1), rounded, and any level above T at
// max_brightness. Off powers the panel down through bl_power where the
// folder has it, and sets brightness 0 where it has not; the next level
// powers it up again.
class SysfsBacklight {
public:
    SysfsBacklight(std::string folder, int top_level);

    // Lights the panel for device value `value`; false, with what went
    // wrong in `problem`, when the folder refuses.
    bool Set(DWORD value, std::string& problem) const;

    // The brightness that device value `value` gives on a panel whose
    // brightness goes up to `max_brightness`; -1 for off.
    static long BrightnessFor(DWORD value, int top_level, long max_brightness);

    // "bound and working (...)", or what stands in the way.
    bool Check(std::string& state) const;

    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder;
    int m_top_level { 9 };
};

}

#pragma once

#include "Figures.h"

#include <string>

// The terminal on a desktop, measured as a person at the desktop meets it:
// the launcher's screen in the window of a nested X server (Xephyr), the
// control panel beside it, both seen and clicked on the desktop's own
// server. Every run starts Xephyr, the launcher on a fresh copy of the
// sample terminal and the panel afresh.
class EmulatorBench {
public:
    // `desktop` is an X server larger than the terminal's screen, with no
    // window manager: the nested server's window shows at its top left.
    explicit EmulatorBench(const std::string& desktop);

    // Adds "emulator: launcher start to first paint", "emulator: volume key
    // (panel button) to the bar" and "emulator: volume key (termctl key) to
    // the bar".
    void MeasureOnce(Figures& figures) const;

    // "A ms against B ms: +D ms", of the run under way.
    static std::string Beside(double value, double reference);

private:
    std::string m_desktop;
};

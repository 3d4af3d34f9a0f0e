#pragma once

namespace ce {

// The stream drivers of the terminal: "PIO1:" (keys and camera signal),
// "CAM1:" (rear camera) and "BKL1:" (backlight). A program of the terminal
// installs them once at start, before it opens any of them; installing
// again is harmless and brings back a driver a test replaced.
class TerminalDevices {
public:
    static void Install();
};

}

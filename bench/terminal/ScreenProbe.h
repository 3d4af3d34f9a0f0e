#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct _XDisplay;

// Watches pixels of the X server's screen from a connection of its own,
// as a camera pointed at the terminal would: no help from the programs
// that draw them.
class ScreenProbe {
public:
    using Clock = std::chrono::steady_clock;

    // On the display named by DISPLAY, or on another.
    ScreenProbe();
    explicit ScreenProbe(const std::string& display);
    ~ScreenProbe();
    ScreenProbe(const ScreenProbe&) = delete;
    ScreenProbe& operator=(const ScreenProbe&) = delete;

    // 0xRRGGBB.
    std::uint32_t Pixel(int x, int y) const;
    // When the pixel first showed the colour, polled every fraction of a
    // millisecond; nothing in `timeout` counts as never.
    bool WaitForPixel(
        int x, int y, std::uint32_t colour, std::chrono::milliseconds timeout, Clock::time_point& seen) const;
    // When the pixel first showed another colour than `colour`.
    bool WaitForOtherPixel(int x, int y, std::uint32_t colour, std::chrono::milliseconds timeout) const;

    // The reference program: a bare X client that maps one 800x480 window
    // with a background of `colour` and waits to be ended.
    static int RunBareClient(std::uint32_t colour);

private:
    _XDisplay* m_display { nullptr };
};

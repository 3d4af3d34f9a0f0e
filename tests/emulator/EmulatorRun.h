#pragma once

#include "ChildProcess.h"

#include <filesystem>
#include <memory>
#include <string>

namespace testing_support {

// scripts/run as a person starts it on a desktop (an X server of the
// test's own), on a working root that the test made, with what the build
// holds. The device clock runs at a quarter of the host's, as in the
// scenarios: the call program the launcher brings up after 30 s comes two
// minutes into a test.
class EmulatorRun {
public:
    enum class Mode {
        // The terminal's screen in a window of its own, the panel beside.
        Emulator,
        // The launcher and its programs straight on the desktop.
        Direct,
    };

    // Returns once the terminal is up (and its panel shows), as the run
    // tells.
    EmulatorRun(const std::filesystem::path& root, const std::string& desktop, Mode mode, int zoom = 1);
    // Ends the run as Ctrl+C does, if it still runs.
    ~EmulatorRun();
    EmulatorRun(const EmulatorRun&) = delete;
    EmulatorRun& operator=(const EmulatorRun&) = delete;

    // The X display of the terminal's screen.
    const std::string& terminal_display() const { return m_terminal_display; }
    // The title of the terminal's window.
    std::string Title() const;
    std::string Output() const;

    // The exit code once the run ended within `timeout_ms`, else -1.
    int WaitForEnd(int timeout_ms);
    // Ctrl+C.
    int Interrupt();

private:
    std::filesystem::path m_root;
    std::string m_output;
    std::unique_ptr<ChildProcess> m_run;
    std::string m_terminal_display;
    bool m_ended { false };
};

}

/*
 * Describes the settings the panel starts with and the texts that explain them. Parse fills the
 * fields from the words and the two variables; fields nobody sets keep the defaults given here.
 */
#pragma once

#include "platform/window/WindowTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace panel {

// termpanel's command line.
struct PanelOptions {
    // This text and the help below end with a line break of their own.
    static constexpr const char* kUsage
        = "usage: termpanel [--root DIR] [--terminal DISPLAY] [--at X,Y] [--sample DIR] [--card FOLDER] "
          "[--shots DIR]\n";
    static constexpr const char* kHelp
        = "The control panel of a simulated terminal: its hardware keys and camera line, its modem's signal, its SD\n"
          "card, the system's commands to the launcher, and what the terminal does, on a window of its own.\n\n"
          "  --root DIR          the terminal's device root (else CE_ROOT)\n"
          "  --terminal DISPLAY  the X display of the terminal's screen (else the panel's own, DISPLAY)\n"
          "  --at X,Y            where the panel's window goes on its display\n"
          "  --sample DIR        the sample terminal, whose SD card is the sample card\n"
          "  --card FOLDER       the folder of new map data the SD card takes, to begin with\n"
          "  --shots DIR         where screenshots of the terminal's screen go (else the current folder)\n";
    static constexpr int kExitUsage = 2;
    static constexpr int kExitNoDisplay = 3;

    // After a successful Parse without help, the root and both displays are not empty.
    std::string root;
    std::string own_display;
    std::string terminal_display;
    // Either coordinate may be negative.
    POINT at { 0, 0 };
    std::string sample;
    std::string card;
    std::string shots { "." };
    // When set, the other fields hold only what was given before the help word, and root may still
    // be empty.
    bool help { false };

    // None, with the reason in `error`, for a wrong command line.
    static std::optional<PanelOptions> Parse(const std::vector<std::string>& words, const char* root_variable,
        const char* display_variable, std::string& error);
};

}

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace launcher::shell {

// How the launcher is started on the host:
//   launcher [--root DIR] [--profile FILE] [--time-scale F] [--log-stderr] [--headless] [--devices]
// The device has no command line; these only make the host layer ready.
struct CommandLine {
    static constexpr int kExitUsage = 2;
    // DISPLAY names a display that cannot be opened, and --headless was not given.
    static constexpr int kExitNoDisplay = 3;
    // The device profile cannot be read.
    static constexpr int kExitNoProfile = 4;
    // --devices: a binding of the profile does not work.
    static constexpr int kExitDeviceTrouble = 1;
    static constexpr const char* kUsage
        = "usage: launcher [--root DIR] [--profile FILE] [--time-scale F] [--log-stderr] [--headless] [--devices]\n";
    static constexpr const char* kHelp
        = "The home-screen launcher of the terminal, on the device root DIR (or the environment variable CE_ROOT).\n"
          "  --root DIR        the device root: the folder that holds the terminal's file systems and state\n"
          "  --profile FILE    the device profile of a unit (or the environment variable CE_PROFILE): its\n"
          "                    volumes, backlight, mixer and keys; what it does not name stays simulated\n"
          "  --devices         print each binding of the profile and its state, and end (1: one does not work)\n"
          "  --time-scale F    run the device clock F times as fast as the host's (F > 0)\n"
          "  --log-stderr      write the debug output to standard error as well\n"
          "  --headless        run without a window, even where DISPLAY names a display\n"
          "  --help            this text\n"
          "With a display (DISPLAY) the launcher is an 800x480 window on it; without DISPLAY it runs headless.\n"
          "A display that DISPLAY names and that cannot be opened ends the launcher with exit code 3,\n"
          "a device profile that cannot be read with exit code 4.\n"
          "SIGINT and SIGTERM end it as the system would, saving its state.\n";

    std::string root;
    std::string profile;
    std::optional<double> time_scale;
    bool log_stderr { false };
    bool headless { false };
    bool devices { false };
    bool help { false };

    // The options of argv[1..]; the root falls back to `environmentRoot`,
    // the profile to `environmentProfile`. An error text for anything else.
    static std::optional<CommandLine> Parse(const std::vector<std::string>& arguments, const char* environmentRoot,
        std::string& error, const char* environmentProfile = nullptr);

    // Why the root cannot be used, or empty when it can: it must be a
    // folder the launcher can read and write.
    static std::string CheckRoot(const std::string& root);
};

}

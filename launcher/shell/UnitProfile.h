#pragma once

#include <optional>
#include <string>

namespace launcher::shell {

// The device profile of a unit (--profile FILE or CE_PROFILE) as the
// launcher takes it at start: read, its problems said, its devices bound.
class UnitProfile {
public:
    // --devices: prints each binding and its state, one a line; the exit
    // code (0 when every binding works).
    static int PrintDevices(const std::string& path);

    // Reads and binds the profile, if one is named; the programs the
    // launcher starts are told it too. The state of each binding goes to
    // the debug output from a thread of its own, so that a slow sound
    // server does not hold up the start. An exit code when the launcher
    // must end (the file cannot be read), else nothing.
    static std::optional<int> Use(const std::string& path);
};

}

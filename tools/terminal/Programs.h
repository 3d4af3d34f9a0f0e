#pragma once

#include "platform/core/Win32Types.h"

#include <chrono>
#include <string>
#include <vector>

namespace terminal {

// The terminal's programs: started as the system starts them, listed as
// its process snapshot lists them, and ended as the system ends them.
class Programs {
public:
    struct Running {
        DWORD id { 0 };
        std::string name;
    };

    // Starts the program at a CE path with its command line, as
    // ShellExecuteExW does; its process id. Failure when it cannot start.
    static DWORD Start(const std::string& ce_path, const std::string& parameters = {});

    // The programs that run now, oldest first.
    static std::vector<Running> List();
    // The id of the oldest program running under that name ("VXRoad.exe",
    // without regard to case); 0 when none does.
    static DWORD Find(const std::string& exe_name);

    // Asks the program to end as the system does at a shutdown (SIGTERM)
    // and waits at most `patience` for it to be gone; false when it is
    // still there.
    static bool End(DWORD id, std::chrono::milliseconds patience);
};

}

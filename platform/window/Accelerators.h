#pragma once

#include "platform/window/WindowTypes.h"

#include <vector>

namespace ce {

// Accelerator tables. The device keeps them as resources of the program;
// here a program registers its tables under their resource ids at start,
// and LoadAcceleratorsW finds them there.
class Accelerators {
public:
    static void RegisterResource(WORD id, std::vector<ACCEL> entries);
    static HACCEL Load(LPCWSTR name);
    static HACCEL Create(std::vector<ACCEL> entries);
    static bool Destroy(HACCEL table);
    // The command of the entry matching a key message, or -1.
    static int Match(HACCEL table, const MSG& msg, bool& valid);
};

}

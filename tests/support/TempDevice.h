#pragma once

#include "platform/Win32.h"
#include "support/TempFolder.h"

#include <string>

namespace testing_support {

// A fresh device root in a temporary folder for one test, removed after it.
// Host-side helpers make and read fixture files directly, bypassing the
// host layer under test.
class TempDevice : public TempFolder {
public:
    TempDevice();
    ~TempDevice();

    // What the debug log holds so far.
    std::string DebugLog() const;
};

}

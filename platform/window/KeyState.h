#pragma once

#include "platform/window/WindowTypes.h"

namespace ce {

// The keyboard state of a thread as its messages tell it: a key is down
// from the WM_KEYDOWN its thread retrieved until the WM_KEYUP.
class KeyState {
public:
    static void Note(const MSG& msg);
    static bool Down(int virtual_key);
};

}

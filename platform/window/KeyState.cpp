/*
 * Keeps a table for each thread of the virtual keys that are down, updated by Note from key
 * messages and read by GetKeyState.
 */
#include "platform/window/KeyState.h"

#include "platform/window/WindowApi.h"

#include <bitset>

namespace ce {

namespace {

thread_local std::bitset<256> t_down;

}

void KeyState::Note(const MSG& msg)
{
    if (msg.wParam >= 256)
        return;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
        t_down.set(msg.wParam);
    else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP)
        t_down.reset(msg.wParam);
}

bool KeyState::Down(int virtual_key)
{
    return virtual_key >= 0 && virtual_key < 256 && t_down.test(virtual_key);
}

}

short GetKeyState(int virtualKey)
{
    // The high bit reports a held key; the toggle bit stays 0.
    return ce::KeyState::Down(virtualKey) ? static_cast<short>(0x8000) : 0;
}

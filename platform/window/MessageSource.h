#pragma once

#include "platform/window/WindowTypes.h"

namespace ce {

// Where a message that a window procedure was handed came from. A message
// from another process carries integers only: a handler that would read
// memory through an lParam must refuse one from outside.
enum class MessageSource { ThisProcess, OtherProcess };

// The guard at the point where a message enters the program: the window
// procedure asks with the values it was handed. Each delivery carries its
// source, and the answer is OtherProcess only for the values of a message
// that came from outside and is being handled on this thread. A direct
// call inside the program with values of its own (a handler passing a
// pointer to its own rectangle on) is never taken for outside input,
// whatever message is being handled around it; values passed on unchanged
// stay outside input.
MessageSource MessageSourceOf(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}

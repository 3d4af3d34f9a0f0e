#pragma once

#include "platform/window/MessageSource.h"
#include "platform/window/WindowTypes.h"

namespace launcher::ui {

// Where the screen messages 2027, 2028 and 2154 enter the launcher: the main
// window asks this with the source the host layer gives the message before
// handing it to the screen manager. Inside the launcher a popup text (code 7)
// and a repaint area (code 8) travel as pointers; another process can send
// integers only, and none of its values may ever be read as an address. So
// from outside a popup text is dropped and a repaint covers the whole
// window; every other message and code goes on unchanged. Calls that the
// launcher makes to the screen manager directly never pass here.
//
// False when the message must go no further; lParam is what may be handed on.
bool AdmitScreenMessage(ce::MessageSource source, UINT message, WPARAM wParam, LPARAM& lParam);

}

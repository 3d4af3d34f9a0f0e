#pragma once

#include <X11/X.h>

namespace ce {

// The virtual key of an X key symbol, as the key's unshifted symbol names
// it (the key "=+" is VK_OEM_PLUS whatever Shift says); 0 for a key the
// terminal's programs have no name for.
int VirtualKeyOf(KeySym symbol);

}

/*
 * Turns an X key symbol into a Windows virtual key code: runs of consecutive symbols are converted
 * by arithmetic, the remaining keys looked up in a table.
 */
#include "platform/x11/X11KeyMap.h"

#include "platform/window/WindowTypes.h"

#include <X11/keysym.h>

namespace ce {

namespace {

struct NamedKey {
    KeySym symbol;
    int key;
};

// Several symbols may share one virtual key (both Shift keys give VK_SHIFT), but each symbol
// stands here once, since the first match wins.
constexpr NamedKey kKeys[] = {
    { XK_BackSpace, VK_BACK },
    { XK_Tab, VK_TAB },
    { XK_Return, VK_RETURN },
    { XK_KP_Enter, VK_RETURN },
    { XK_Escape, VK_ESCAPE },
    { XK_space, VK_SPACE },
    { XK_Prior, VK_PRIOR },
    { XK_Next, VK_NEXT },
    { XK_End, VK_END },
    { XK_Home, VK_HOME },
    { XK_Left, VK_LEFT },
    { XK_Up, VK_UP },
    { XK_Right, VK_RIGHT },
    { XK_Down, VK_DOWN },
    { XK_Insert, VK_INSERT },
    { XK_Delete, VK_DELETE },
    { XK_Shift_L, VK_SHIFT },
    { XK_Shift_R, VK_SHIFT },
    { XK_Control_L, VK_CONTROL },
    { XK_Control_R, VK_CONTROL },
    { XK_Alt_L, VK_MENU },
    { XK_Alt_R, VK_MENU },
    { XK_KP_Multiply, VK_MULTIPLY },
    { XK_KP_Add, VK_ADD },
    { XK_KP_Subtract, VK_SUBTRACT },
    { XK_KP_Decimal, VK_DECIMAL },
    { XK_KP_Divide, VK_DIVIDE },
    { XK_semicolon, VK_OEM_1 },
    { XK_equal, VK_OEM_PLUS },
    { XK_plus, VK_OEM_PLUS },
    { XK_comma, VK_OEM_COMMA },
    { XK_minus, VK_OEM_MINUS },
    { XK_period, VK_OEM_PERIOD },
    { XK_slash, VK_OEM_2 },
    { XK_grave, VK_OEM_3 },
    { XK_bracketleft, VK_OEM_4 },
    { XK_backslash, VK_OEM_5 },
    { XK_bracketright, VK_OEM_6 },
    { XK_apostrophe, VK_OEM_7 },
};

}

int VirtualKeyOf(KeySym symbol)
{
    // A letter's virtual key is the ASCII code of its capital, so both cases meet: XK_c is 2 past
    // XK_a and gives 'C'.
    if (symbol >= XK_a && symbol <= XK_z)
        return static_cast<int>('A' + (symbol - XK_a));
    if (symbol >= XK_A && symbol <= XK_Z)
        return static_cast<int>(symbol);
    if (symbol >= XK_0 && symbol <= XK_9)
        return static_cast<int>(symbol);
    // Keypad digits stay apart from the top row: XK_KP_5 gives VK_NUMPAD5, XK_5 gives '5'.
    if (symbol >= XK_KP_0 && symbol <= XK_KP_9)
        return static_cast<int>(VK_NUMPAD0 + (symbol - XK_KP_0));
    if (symbol >= XK_F1 && symbol <= XK_F12)
        return static_cast<int>(VK_F1 + (symbol - XK_F1));
    for (const NamedKey& named : kKeys) {
        if (named.symbol == symbol)
            return named.key;
    }
    // XK_colon, for instance, ends here: the table knows that key by XK_semicolon.
    return 0;
}

}

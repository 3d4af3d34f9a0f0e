#include "platform/gdi/SystemColors.h"

namespace ce {

namespace {

constexpr COLORREF kScheme[kSystemColorCount] = {
    RGB(192, 192, 192), // scroll bar
    RGB(0, 128, 128),   // desktop
    RGB(0, 0, 128),     // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(192, 192, 192), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(128, 128, 128), // application work space
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlighted text
    RGB(192, 192, 192), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(192, 192, 192), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(0, 0, 0),       // dark 3-D shadow
    RGB(223, 223, 223), // 3-D light
    RGB(0, 0, 0),       // tooltip text
    RGB(255, 255, 225), // tooltip background
    RGB(192, 192, 192), // static control
    RGB(0, 0, 0),       // static control text
    RGB(0, 0, 128),     // active caption gradient
    RGB(128, 128, 128), // inactive caption gradient
};

}

std::optional<int> SystemColorSlot(int index)
{
    int slot = index & ~SYS_COLOR_INDEX_FLAG;
    if (slot < 0 || slot >= kSystemColorCount)
        return std::nullopt;
    return slot;
}

COLORREF SystemColorOfSlot(int slot)
{
    return kScheme[slot];
}

}

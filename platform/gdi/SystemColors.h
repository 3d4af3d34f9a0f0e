#pragma once

#include "platform/gdi/GdiTypes.h"

#include <optional>

namespace ce {

// The colours of the display elements that GetSysColor names: the
// terminal's scheme, the device's standard one.
constexpr int kSystemColorCount = 29;

// The slot (0 to kSystemColorCount - 1) that a colour index names, given
// with SYS_COLOR_INDEX_FLAG as the device's constants carry it or as the
// bare number; none for an index that names no colour.
std::optional<int> SystemColorSlot(int index);

COLORREF SystemColorOfSlot(int slot);

}

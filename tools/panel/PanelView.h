#pragma once

#include "PanelLayout.h"

#include <set>
#include <string>

namespace panel {

// What the panel itself holds, besides what it reads of the terminal: the
// controls held down, the camera line it set, where its sliders stand,
// the folder typed for the SD card and what became of the last command.
struct PanelView {
    std::set<ControlId> held;
    bool camera_on { false };
    int rssi_dbm { -84 };
    int ecio_db { -6 };
    bool field_focused { false };
    std::u16string card_folder;
    std::u16string status;
    bool status_failed { false };
};

}

#pragma once

#include "datacache/FileInventory.h"

namespace launcher::datacache {

// The boot scenario "UseMemoryDisk": new navigation data from the SD card
// into flash, the leftovers of interrupted safe copies cleaned from flash,
// the navigation data copied from flash to the memory disk, and the boot
// inventory of the memory disk taken.
void UseMemoryDisk(FileInventory& bootInventory);

// The clean-up of flash that start-up runs on both navigation folders: an
// "X.old" whose "X" is missing is put back, every other leftover of the
// safe copy is deleted.
void CleanUpFlashLeftovers();

}

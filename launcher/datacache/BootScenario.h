#pragma once

#include "datacache/FileInventory.h"

// The boot scenario "UseMemoryDisk": new navigation data from the SD card
// into flash, the leftovers of interrupted safe copies cleaned from flash,
// the navigation data copied from flash to the memory disk, and the boot
// inventory of the memory disk taken.
void UseMemoryDisk(FileInventory& bootInventory);

// Puts back every "X.old" of the tree whose "X" is missing: a replacement
// that was interrupted before its new copy was in place.
void RestoreInterruptedReplacements(LPCWSTR folder);

// The clean-up of flash that start-up runs on both navigation folders.
void CleanUpFlashLeftovers();

#pragma once

#include "datacache/FileInventory.h"

namespace launcher::datacache {

// Brings flash in line with the memory disk: changed and new files are
// copied with the safe copy, files that disappeared are deleted on both
// sides, and the counters of `inventory` tell the outcome. A memory disk
// that cannot be searched or holds no navigation data changes nothing on
// either side.
void DoBackup(FileInventory& inventory);

// The walk over the memory disk that copies changed and new files; false
// when `folder` yields nothing. One of the data cache's operations as the
// device has it; DoBackup runs the same walk with the count of files it
// looked up, which it needs to tell an empty memory disk from a deleted
// file.
bool BackupWalk(FileInventory& inventory, LPCWSTR folder, LPCWSTR flashRoot);

// Deletes, on both sides, the file of every record the walk did not see.
void DeleteDisappeared(FileInventory& inventory);

// The whole handling of a backup request: both sides' file lists to the
// debug log, the pass and its summary line, and both lists again.
void BackupOnRequest(FileInventory& bootInventory);

}

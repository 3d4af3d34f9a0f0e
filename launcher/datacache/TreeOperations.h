#pragma once

#include "platform/Win32.h"

namespace launcher::datacache {

// Copies every file of the source tree into the destination tree, creating
// folders as needed; files only the destination holds stay. False only when
// the source yields no entry (missing or empty). `everyCopySucceeded`, when
// given, tells whether every file of the tree reached the destination.
bool XCopy(LPCWSTR source, LPCWSTR destination, bool* everyCopySucceeded = nullptr);

// Deletes every file and folder below `folder`, then the folder. False only
// when the folder yields no entry; it is then left in place.
bool RemoveTree(LPCWSTR folder);

// Deletes every file of the tree whose name, in lower case, contains the
// lower-case `text`, and logs each attempt.
void DeleteMatchingFiles(LPCWSTR folder, LPCWSTR text);

}

#pragma once

#include "platform/Win32.h"

namespace launcher::datacache {

// A file in flash is never overwritten in place: an existing one is moved
// aside to a name ending in ".old", a new one is written under a name ending
// in ".new", and start-up cleans up what an interrupted copy left.

// A file exists when its attributes can be read.
bool FileExists(LPCWSTR path);

// Lets a leftover of the safe copy be overwritten or deleted: a copy keeps
// the attributes of its source, the read-only one included.
void ClearReadOnly(LPCWSTR path);

// Replaces or creates `destination` with a copy of `source`.
bool SafeCopyFile(LPCWSTR source, LPCWSTR destination);
bool SafeCopyFile_Updated(LPCWSTR source, LPCWSTR destination);
bool SafeCopyFile_CopyNew(LPCWSTR source, LPCWSTR destination);

bool DeleteIfPresent(LPCWSTR path);
bool CopyIfPresent(LPCWSTR source, LPCWSTR destination, bool failIfExists);

// The longest destination whose temporary names fit their buffer.
constexpr std::size_t kSafeCopyDestinationLimit = MAX_PATH - 5;

}

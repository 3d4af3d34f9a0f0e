#pragma once

#include "platform/core/Win32Types.h"

#include <cstdio>

// C stdio on CE paths, with the device's C runtime modes: "r", "w", "a",
// "+", "t" (text, the default) and "b" (binary), and "c" (commit: the data
// reaches the storage by the close, and by every flush that finds part of a
// buffer pending; never once per buffer). In text mode "\n" is
// written as "\r\n" and "\r\n" is read as "\n". The read-only attribute is
// honoured: a read-only file cannot be opened for writing or update.
// Failures return null with errno and the last error set.
FILE* ce_fopen(const char* path, const char* mode); // path in the ANSI code page
FILE* ce_wfopen(LPCWSTR path, LPCWSTR mode);

#pragma once

#include "platform/core/Win32Types.h"

#include <string>
#include <string_view>

// Wide text helpers. Host names and host files are UTF-8; the device's wide
// text is UTF-16.

int lstrlenW(LPCWSTR text);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);

namespace ce {

using WString = std::u16string;
using WStringView = std::u16string_view;

// Length of a zero-terminated wide text; 0 for null.
std::size_t WideLength(LPCWSTR text);

// UTF-8 and UTF-16 conversions. Malformed input becomes U+FFFD, so the
// result is always well formed.
std::string Utf8FromWide(WStringView text);
WString WideFromUtf8(std::string_view text);

// Case folding as the device's file system and window manager compare names:
// ASCII and Latin-1 letters, Greek and Cyrillic basic letters.
char16_t FoldCase(char16_t c);
bool EqualsIgnoreCase(WStringView a, WStringView b);
WString FoldedCopy(WStringView text);

// Lower-case conversion of the C runtime's `_wcslwr` (ASCII and Latin-1).
WString LowerCaseCopy(WStringView text);

}

#pragma once

#include "platform/core/WideString.h"

// The system's ANSI code page is Korean, code page 949 (Unified Hangul Code).
constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// Win32 semantics: a length of -1 takes the text up to and including its
// terminating zero; an output size of 0 asks for the size needed; a buffer
// that is too small fails with ERROR_INSUFFICIENT_BUFFER. Bytes that are not
// valid in the code page become U+FFFD unless MB_ERR_INVALID_CHARS asks for
// failure (ERROR_NO_UNICODE_TRANSLATION).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int outSize);

// Characters the code page lacks become the default character ('?', or the
// one given) and set *usedDefault.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR out, int outSize,
    LPCSTR defaultChar, BOOL* usedDefault);

namespace ce {

// Whole-string conversions in the ANSI code page (never fail).
WString WideFromAnsi(std::string_view text);
std::string AnsiFromWide(WStringView text);

// Loads the system's converters of the ANSI code page for good, so that the
// first conversion of a text with Korean in it does not wait for them: for
// a thread that sets a program up ahead of its first window.
void PrepareAnsiCodePage();

}

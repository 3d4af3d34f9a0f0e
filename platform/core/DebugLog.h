#pragma once

#include "platform/core/WideFormat.h"

#include <string>

namespace ce {

// The system debug output: ROOT/.device/debug.log, UTF-8, the texts exactly
// as formatted ("\r\n" included), and on request stderr as well.
class DebugLog {
public:
    static void Write(WStringView text);

    // Echo every line to stderr as well (also turned on by CE_DEBUG_STDERR=1).
    static void SetEcho(bool echo);

    static std::string HostPath();
};

}

template <typename... Args>
void NKDbgPrintfW(LPCWSTR format, const Args&... args)
{
    ce::DebugLog::Write(ce::FormatW(format, args...));
}

// Text of any bytes: the code page and UTF-8 conversions, the wide
// formatter and the CE path parser never fail badly, and well-formed text
// survives a round trip.

#include "platform/core/CodePage.h"
#include "platform/core/WideFormat.h"
#include "platform/files/CePath.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);

    ce::WString from_utf8 = ce::WideFromUtf8(bytes);
    if (ce::WideFromUtf8(ce::Utf8FromWide(from_utf8)) != from_utf8)
        std::abort();

    ce::WString from_ansi = ce::WideFromAnsi(bytes);
    if (ce::WideFromAnsi(ce::AnsiFromWide(from_ansi)) != from_ansi && from_ansi.find(u'\uFFFD') == ce::WString::npos)
        std::abort();

    ce::WString wide(reinterpret_cast<const char16_t*>(data), size / 2);
    ce::FormatW(wide, 42, u"text", "narrow", 0xFFFFFFFFu, -7LL);

    ce::CePath path;
    if (path.Parse(wide, true)) {
        if (path.ToString().size() > MAX_PATH - 1)
            std::abort();
        ce::CePath again;
        if (!again.Parse(path.ToString(), true) || again.ToString() != path.ToString())
            std::abort();
    }
    ce::MatchesWildcard(wide.substr(0, wide.size() / 2), wide.substr(wide.size() / 2));
    return 0;
}

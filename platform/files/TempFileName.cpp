#include "platform/files/FileApi.h"

#include "platform/core/WideString.h"

#include <chrono>
#include <unistd.h>

namespace {

// Only the low 16 bits of the number are part of the name.
constexpr UINT kNumberMask = 0xFFFF;
constexpr std::size_t kPrefixLength = 3;

// Where the search for a free number starts: different for every call and
// every process, so that names are found in one try as a rule.
UINT StartNumber()
{
    auto ticks = static_cast<UINT>(std::chrono::steady_clock::now().time_since_epoch().count() / 1000);
    return (ticks ^ static_cast<UINT>(::getpid()) * 40503u) & kNumberMask;
}

bool ComposeName(ce::WStringView folder, ce::WStringView prefix, UINT number, LPWSTR out)
{
    ce::WString name(folder);
    if (!name.empty() && name.back() != u'\\' && name.back() != u'/')
        name += u'\\';
    name += prefix.substr(0, kPrefixLength);
    static const char16_t digits[] = u"0123456789ABCDEF";
    ce::WString hex;
    do {
        hex.insert(hex.begin(), digits[number & 0xF]);
        number >>= 4;
    } while (number != 0);
    name += hex;
    name += u".TMP";
    if (name.size() >= MAX_PATH)
        return ce::FailWith(ERROR_BUFFER_OVERFLOW);
    name.copy(out, name.size());
    out[name.size()] = u'\0';
    return true;
}

}

UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName)
{
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ce::WStringView prefix = prefixString ? ce::WStringView(prefixString) : ce::WStringView();
    unique &= kNumberMask;
    if (unique != 0) {
        if (!ComposeName(pathName, prefix, unique, tempFileName))
            return 0;
        SetLastError(ERROR_SUCCESS);
        return unique;
    }

    UINT start = StartNumber();
    for (UINT step = 0; step <= kNumberMask; ++step) {
        UINT number = (start + step) & kNumberMask;
        if (number == 0)
            continue;
        if (!ComposeName(pathName, prefix, number, tempFileName))
            return 0;
        // Only a name that no file had becomes the caller's.
        HANDLE file = CreateFileW(tempFileName, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            SetLastError(ERROR_SUCCESS);
            return number;
        }
        // A folder of that name refuses access; any other refusal ends the
        // search, as every name would meet it.
        DWORD error = GetLastError();
        bool taken = error == ERROR_FILE_EXISTS
            || (error == ERROR_ACCESS_DENIED && GetFileAttributesW(tempFileName) != INVALID_FILE_ATTRIBUTES);
        if (!taken) {
            SetLastError(error);
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

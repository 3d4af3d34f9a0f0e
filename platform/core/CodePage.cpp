/*
 * Converts text between UTF-16 and the ANSI code page or UTF-8, behind two Win32-shaped calls and
 * two whole-string helpers. The Win32-shaped calls check their arguments, measure the input, build
 * the whole result in a string and only then copy it out, so a buffer that is too small is left
 * untouched. UTF-8 goes through the wide string helpers; the ANSI code page goes character by
 * character through iconv, with ASCII copied directly. The iconv descriptors belong to the calling
 * thread, so conversions need no lock.
 */
#include "platform/core/CodePage.h"

#include "platform/core/LastError.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <optional>
#include <vector>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// iconv descriptors are costly to open and not thread-safe; each thread
// keeps its own pair.
class Converter {
public:
    // A failed open is not reported here; it leaves the descriptor at -1, which valid() tells
    // apart and the destructor must not close.
    Converter(const char* to, const char* from)
        : m_handle(iconv_open(to, from))
    {
    }
    ~Converter()
    {
        if (m_handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_handle);
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    iconv_t handle() const { return m_handle; }
    bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    // Puts the descriptor back into its initial state, so that a conversion that failed midway
    // cannot affect the next character.
    void Reset() { iconv(m_handle, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_handle;
};

Converter& AnsiToUtf16()
{
    // The byte order is named so that iconv writes no byte order mark, which would take the place
    // of the character. The result is read as char16_t directly, which relies on a little-endian
    // host.
    thread_local Converter converter("UTF-16LE", "CP949");
    return converter;
}

Converter& Utf16ToAnsi()
{
    thread_local Converter converter("CP949", "UTF-16LE");
    return converter;
}

// Bytes 0x80 and 0xFF are neither ASCII nor lead bytes, so DecodeAnsi treats them as invalid.
bool IsAnsiLeadByte(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

// Converts one character (one or two bytes) of CP949; nullopt when invalid.
std::optional<char16_t> DecodeAnsiCharacter(const unsigned char* bytes, std::size_t length)
{
    Converter& converter = AnsiToUtf16();
    if (!converter.valid())
        return std::nullopt;
    converter.Reset();
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
    std::size_t in_left = length;
    char16_t result[2] {};
    char* out = reinterpret_cast<char*>(result);
    std::size_t out_left = sizeof(result);
    if (iconv(converter.handle(), &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) || in_left != 0)
        return std::nullopt;
    // Exactly one UTF-16 unit must have been written: of the 4 bytes of room, 2 must be left.
    if (out_left != sizeof(result) - sizeof(char16_t))
        return std::nullopt;
    return result[0];
}

// Decodes CP949 into UTF-16; false when an invalid byte was met and strict.
bool DecodeAnsi(std::string_view text, bool strict, ce::WString& out)
{
    out.clear();
    // Each input byte yields at most one unit, so this is enough for the whole result.
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char byte = bytes[i];
        if (byte < 0x80) {
            out.push_back(byte);
            ++i;
            continue;
        }
        if (IsAnsiLeadByte(byte) && i + 1 < text.size()) {
            if (auto c = DecodeAnsiCharacter(bytes + i, 2)) {
                out.push_back(*c);
                i += 2;
                continue;
            }
        }
        if (strict)
            return false;
        // Only one byte is skipped, so a bad lead byte does not swallow what follows: 41 81 20
        // becomes "A", U+FFFD and a space. A lead byte at the very end of the text comes here too.
        out.push_back(kReplacement);
        ++i;
    }
    return true;
}

// Encodes UTF-16 into CP949; unmappable characters become `fallback`.
std::string EncodeAnsi(ce::WStringView text, std::string_view fallback, bool& used_default)
{
    std::string out;
    out.reserve(text.size() * 2);
    Converter& converter = Utf16ToAnsi();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        bool done = false;
        // Halves of a surrogate pair are kept from iconv, which sees one unit at a time here; they
        // go straight to the fallback.
        if (converter.valid() && !(c >= 0xD800 && c <= 0xDFFF)) {
            converter.Reset();
            char* in = reinterpret_cast<char*>(&c);
            std::size_t in_left = sizeof(c);
            char encoded[4] {};
            char* outp = encoded;
            std::size_t out_left = sizeof(encoded);
            if (iconv(converter.handle(), &in, &in_left, &outp, &out_left) != static_cast<std::size_t>(-1)) {
                out.append(encoded, sizeof(encoded) - out_left);
                done = true;
            }
        }
        if (!done) {
            // A surrogate pair is one character: one default character for both.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                ++i;
            out.append(fallback);
            used_default = true;
        }
    }
    return out;
}

template <typename Char>
std::size_t MeasureInput(const Char* text, int length, bool& with_terminator)
{
    // Any negative length means zero-terminated text. The zero is left out of the size and added
    // again by Deliver; with an explicit length, zeros in the text are converted like other
    // characters.
    with_terminator = length < 0;
    if (length >= 0)
        return static_cast<std::size_t>(length);
    std::size_t size = 0;
    while (text[size] != 0)
        ++size;
    return size;
}

template <typename Char, typename String>
int Deliver(const String& result, bool with_terminator, Char* out, int out_size)
{
    // Sizes count units of Char, not bytes. One Hangul syllable passed with length -1 to the ANSI
    // code page needs 2 + 1 = 3, so an out_size of 2 fails.
    std::size_t needed = result.size() + (with_terminator ? 1 : 0);
    // Tested before the null check, because a caller asking for the size may pass no buffer.
    if (out_size == 0)
        return static_cast<int>(needed);
    if (out == nullptr || out_size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (needed > static_cast<std::size_t>(out_size)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, result.data(), result.size() * sizeof(Char));
    if (with_terminator)
        out[result.size()] = 0;
    return static_cast<int>(needed);
}

bool IsSupportedCodePage(UINT code_page)
{
    return code_page == CP_ACP || code_page == CP_OEMCP || code_page == 949 || code_page == CP_UTF8;
}

}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int outSize)
{
    if (text == nullptr || length == 0 || outSize < 0 || !IsSupportedCodePage(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool with_terminator = false;
    std::size_t size = MeasureInput(text, length, with_terminator);
    std::string_view input(text, size);
    ce::WString result;
    bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    if (codePage == CP_UTF8) {
        result = ce::WideFromUtf8(input);
        // Strict UTF-8 is checked by a round trip: input that does not come back byte for byte was
        // not valid.
        if (strict && ce::Utf8FromWide(result) != input) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else if (!DecodeAnsi(input, strict, result)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return Deliver(result, with_terminator, out, outSize);
}

int WideCharToMultiByte(
    UINT codePage, DWORD, LPCWSTR text, int length, LPSTR out, int outSize, LPCSTR defaultChar, BOOL* usedDefault)
{
    if (text == nullptr || length == 0 || outSize < 0 || !IsSupportedCodePage(codePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool with_terminator = false;
    std::size_t size = MeasureInput(text, length, with_terminator);
    ce::WStringView input(text, size);
    bool used = false;
    std::string result;
    if (codePage == CP_UTF8)
        result = ce::Utf8FromWide(input);
    else
        result = EncodeAnsi(input, defaultChar ? std::string_view(defaultChar) : std::string_view("?"), used);
    // Written before delivery, so it is also set when only the size is asked for or the buffer is
    // too small; rejected arguments leave it alone.
    if (usedDefault)
        *usedDefault = used ? TRUE : FALSE;
    return Deliver(result, with_terminator, out, outSize);
}

namespace ce {

WString WideFromAnsi(std::string_view text)
{
    WString result;
    // Without strict, decoding cannot fail, so the result needs no check.
    DecodeAnsi(text, false, result);
    return result;
}

std::string AnsiFromWide(WStringView text)
{
    bool used = false;
    return EncodeAnsi(text, "?", used);
}

// The static makes the open happen once, however often this is called. The descriptor is never
// used to convert, so no two threads share its state.
void PrepareAnsiCodePage()
{
    // Kept open for good: the system unloads a converter's module a while
    // after its last user lets go, and each thread opens its own.
    static const iconv_t kept = iconv_open("UTF-16LE", "CP949");
    (void)kept;
}

}

#pragma once

#include "platform/core/WideString.h"

#include <concepts>
#include <span>

namespace ce {

// One argument of a printf-style wide format. The formatter is typed: each
// argument knows what it holds, so a mismatched conversion prints something
// sensible instead of reading the wrong bytes.
class FormatArg {
public:
    enum class Kind { None, Signed, Unsigned, Wide, Narrow, Pointer };

    FormatArg() = default;

    template <std::signed_integral T>
    FormatArg(T value)
        : m_kind(Kind::Signed)
        , m_signed(value)
    {
    }

    template <std::unsigned_integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char16_t>)
    FormatArg(T value)
        : m_kind(Kind::Unsigned)
        , m_unsigned(value)
    {
    }

    FormatArg(char16_t value)
        : m_kind(Kind::Unsigned)
        , m_unsigned(value)
    {
    }

    FormatArg(bool value)
        : m_kind(Kind::Signed)
        , m_signed(value ? 1 : 0)
    {
    }

    FormatArg(LPCWSTR text)
        : m_kind(Kind::Wide)
        , m_wide(text ? WStringView(text) : WStringView())
        , m_null(text == nullptr)
    {
    }

    FormatArg(LPWSTR text)
        : FormatArg(static_cast<LPCWSTR>(text))
    {
    }

    FormatArg(const WString& text)
        : m_kind(Kind::Wide)
        , m_wide(text)
    {
    }

    FormatArg(WStringView text)
        : m_kind(Kind::Wide)
        , m_wide(text)
    {
    }

    // Narrow text is in the system's ANSI code page.
    FormatArg(const char* text)
        : m_kind(Kind::Narrow)
        , m_narrow(text ? std::string_view(text) : std::string_view())
        , m_null(text == nullptr)
    {
    }

    FormatArg(const std::string& text)
        : m_kind(Kind::Narrow)
        , m_narrow(text)
    {
    }

    FormatArg(const void* pointer)
        : m_kind(Kind::Pointer)
        , m_unsigned(reinterpret_cast<std::uintptr_t>(pointer))
    {
    }

    Kind kind() const { return m_kind; }
    std::int64_t AsSigned() const;
    std::uint64_t AsUnsigned() const;
    WString AsText() const;

private:
    Kind m_kind { Kind::None };
    std::int64_t m_signed { 0 };
    std::uint64_t m_unsigned { 0 };
    WStringView m_wide;
    std::string_view m_narrow;
    bool m_null { false };
};

// printf-style formatting of wide text: flags "-0+ #", width and precision
// (also "*"), length modifiers h, l, ll, I64 and w, and the conversions
// d i u x X o c C s S p %. As on the device, "l" does not widen (a long is
// 32 bits there) and %s takes whatever text it is given.
WString FormatWide(WStringView format, std::span<const FormatArg> args);

template <typename... Args>
WString FormatW(WStringView format, const Args&... args)
{
    const FormatArg list[] = { FormatArg(args)..., FormatArg() };
    return FormatWide(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

}

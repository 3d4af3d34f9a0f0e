/*
 * Formats UTF-16 text in the manner of wprintf, from arguments that carry their own types.
 * FormatWide copies plain text and, at a "%", has ReadField parse one field and FormatField write
 * it; the number, character and text writers all end in Pad, which applies the width. An
 * ArgumentCursor hands out the arguments, shared by parsing and writing because a "*" takes one as
 * well. There are no floating-point conversions.
 */
#include "platform/core/WideFormat.h"

#include "platform/core/CodePage.h"

namespace ce {

namespace {

// One parsed "%" field. The writers take a copy when they need to change flags before calling Pad.
struct Field {
    bool left { false };
    bool zero { false };
    bool plus { false };
    bool space { false };
    bool alternate { false };
    int width { 0 };
    // Negative means that no precision was given, which differs from 0: "%.0s" writes no text,
    // "%s" all of it.
    int precision { -1 };
    bool wide64 { false };
    char16_t conversion { 0 };
};

// Takes digits from the low end and puts each in front: 26 in base 16 gives "a", then "1a". The
// loop body runs at least once, so zero yields "0".
WString Digits(std::uint64_t value, unsigned base, bool upper)
{
    const char16_t* digits = upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
    WString out;
    do {
        out.insert(out.begin(), digits[value % base]);
        value /= base;
    } while (value != 0);
    return out;
}

// Sign or base prefix and body are passed apart, since zeros go between them and spaces outside:
// -5 in width 4 is "-005" or "  -5".
void Pad(WString& out, const Field& field, WString body, WString prefix = {})
{
    std::size_t length = body.size() + prefix.size();
    std::size_t width = field.width > 0 ? static_cast<std::size_t>(field.width) : 0;
    // A width is a minimum; longer text is never cut.
    if (length >= width) {
        out += prefix;
        out += body;
        return;
    }
    std::size_t fill = width - length;
    // Left alignment is tested first and so wins over the zero flag.
    if (field.left) {
        out += prefix;
        out += body;
        out.append(fill, u' ');
    } else if (field.zero) {
        out += prefix;
        out.append(fill, u'0');
        out += body;
    } else {
        out.append(fill, u' ');
        out += prefix;
        out += body;
    }
}

void FormatInteger(WString& out, Field field, const FormatArg& arg)
{
    bool is_signed = field.conversion == u'd' || field.conversion == u'i';
    std::uint64_t magnitude = 0;
    WString prefix;
    if (is_signed) {
        std::int64_t value = arg.AsSigned();
        // Without a 64-bit modifier only the low 32 bits count, so 0xFFFFFFFF under "%d" prints
        // -1.
        if (!field.wide64)
            value = static_cast<std::int32_t>(value);
        if (value < 0) {
            prefix = u"-";
            // Negating the smallest 64-bit value would overflow, so one is added before and after:
            // -5 becomes -(-4) + 1 = 5.
            magnitude = static_cast<std::uint64_t>(-(value + 1)) + 1;
        } else {
            magnitude = static_cast<std::uint64_t>(value);
            if (field.plus)
                prefix = u"+";
            else if (field.space)
                prefix = u" ";
        }
    } else {
        magnitude = arg.AsUnsigned();
        // A negative argument arrives sign-extended; the mask makes -1 under "%x" print ffffffff
        // rather than sixteen digits.
        if (!field.wide64)
            magnitude &= 0xFFFFFFFFu;
    }

    unsigned base = 10;
    if (field.conversion == u'x' || field.conversion == u'X' || field.conversion == u'p')
        base = 16;
    else if (field.conversion == u'o')
        base = 8;
    bool upper = field.conversion == u'X' || field.conversion == u'p';

    WString body = Digits(magnitude, base, upper);
    // Precision is the least number of digits: 7 under "%.3d" gives 007, and zero under "%.0d"
    // gives nothing.
    if (field.precision >= 0) {
        if (field.precision == 0 && magnitude == 0)
            body.clear();
        if (body.size() < static_cast<std::size_t>(field.precision))
            body.insert(0, static_cast<std::size_t>(field.precision) - body.size(), u'0');
        // With a precision the width is filled with spaces: -5 under "%6.3d" gives "  -005".
        field.zero = false;
    }
    // Zero gets no base mark. In octal the mark is a leading digit of the body, left out when the
    // precision has already put a zero there.
    if (field.alternate && magnitude != 0) {
        if (base == 16)
            prefix += upper ? u"0X" : u"0x";
        else if (base == 8 && (body.empty() || body[0] != u'0'))
            body.insert(body.begin(), u'0');
    }
    // Set after the precision step, which would otherwise clear it. Without a width, 0x1234 prints
    // as 00001234.
    if (field.conversion == u'p') {
        field.zero = true;
        if (field.width == 0)
            field.width = 8;
    }
    Pad(out, field, std::move(body), std::move(prefix));
}

void FormatCharacter(WString& out, Field field, const FormatArg& arg)
{
    WString body;
    // A text argument under "%c" gives its first UTF-16 unit, or nothing when it is empty.
    if (arg.kind() == FormatArg::Kind::Wide || arg.kind() == FormatArg::Kind::Narrow)
        body = arg.AsText().substr(0, 1);
    else
        body.push_back(static_cast<char16_t>(arg.AsUnsigned()));
    // Cleared so that Pad fills with spaces; zeros are for numbers only.
    field.zero = false;
    Pad(out, field, std::move(body));
}

void FormatText(WString& out, Field field, const FormatArg& arg)
{
    WString body = arg.AsText();
    // Precision is the largest length here, counted in UTF-16 units after conversion, not in bytes
    // of a narrow argument.
    if (field.precision >= 0 && body.size() > static_cast<std::size_t>(field.precision))
        body.resize(static_cast<std::size_t>(field.precision));
    field.zero = false;
    Pad(out, field, std::move(body));
}

// The arguments in the order the format asks for them; one asked for past
// the last is empty.
class ArgumentCursor {
public:
    explicit ArgumentCursor(std::span<const FormatArg> args)
        : m_args(args)
    {
    }

    const FormatArg& Take()
    {
        // Static, because the caller gets a reference that must outlive this call.
        static const FormatArg missing;
        return m_next < m_args.size() ? m_args[m_next++] : missing;
    }

private:
    // Refers to the caller's arguments without owning them.
    std::span<const FormatArg> m_args;
    std::size_t m_next { 0 };
};

// Flags may come in any order and repeat; the first other character ends them and stays unread.
void ReadFlags(WStringView format, std::size_t& i, Field& field)
{
    for (; i < format.size(); ++i) {
        char16_t flag = format[i];
        if (flag == u'-')
            field.left = true;
        else if (flag == u'0')
            field.zero = true;
        else if (flag == u'+')
            field.plus = true;
        else if (flag == u' ')
            field.space = true;
        else if (flag == u'#')
            field.alternate = true;
        else
            break;
    }
}

// Decimal digits added to `value`; it takes no more once past 100000, so
// a long run of them cannot overflow.
void ReadDigits(WStringView format, std::size_t& i, int& value)
{
    // The largest result is 999999, reached from 99999 and one more 9.
    while (i < format.size() && format[i] >= u'0' && format[i] <= u'9' && value < 100000)
        value = value * 10 + (format[i++] - u'0');
}

// A width from the format or, for "*", from the next argument; a negative
// one there means left-aligned.
void ReadWidth(WStringView format, std::size_t& i, Field& field, ArgumentCursor& arguments)
{
    if (i < format.size() && format[i] == u'*') {
        int width = static_cast<int>(arguments.Take().AsSigned());
        if (width < 0) {
            field.left = true;
            width = -width;
        }
        field.width = width;
        ++i;
    } else {
        ReadDigits(format, i, field.width);
    }
}

void ReadPrecision(WStringView format, std::size_t& i, Field& field, ArgumentCursor& arguments)
{
    if (i >= format.size() || format[i] != u'.')
        return;
    ++i;
    // A "." with no digits after it means precision 0.
    field.precision = 0;
    if (i < format.size() && format[i] == u'*') {
        // A negative value counts as no precision, since the writers test for >= 0.
        field.precision = static_cast<int>(arguments.Take().AsSigned());
        ++i;
    } else {
        ReadDigits(format, i, field.precision);
    }
}

// "ll" and "I64" make an integer 64 bits; "h", "w" and a lone "l" are
// passed over, since a long is 32 bits on the device and each argument
// carries its own type.
void ReadLengthModifiers(WStringView format, std::size_t& i, Field& field)
{
    while (i < format.size()) {
        char16_t modifier = format[i];
        if (modifier == u'h' || modifier == u'w' || modifier == u'l') {
            // Steps over the first "l" here and the second below.
            if (modifier == u'l' && i + 1 < format.size() && format[i + 1] == u'l') {
                field.wide64 = true;
                ++i;
            }
            ++i;
        } else if (modifier == u'I' && format.substr(i, 3) == u"I64") {
            field.wide64 = true;
            i += 3;
        } else {
            break;
        }
    }
}

// The field after a "%", up to and including its conversion; false when
// the format ends before the conversion.
bool ReadField(WStringView format, std::size_t& i, Field& field, ArgumentCursor& arguments)
{
    // Flags come first, or the 0 of "%08d" would be read as part of the width. Width and precision
    // take their "*" arguments before the value itself: "%*d" with 5 and 42 gives "   42".
    ReadFlags(format, i, field);
    ReadWidth(format, i, field, arguments);
    ReadPrecision(format, i, field, arguments);
    ReadLengthModifiers(format, i, field);
    if (i >= format.size())
        return false;
    field.conversion = format[i++];
    return true;
}

void FormatField(WString& out, const Field& field, ArgumentCursor& arguments)
{
    switch (field.conversion) {
    // Uses up no argument, and a width is ignored.
    case u'%':
        out.push_back(u'%');
        break;
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'o':
    case u'p':
        FormatInteger(out, field, arguments.Take());
        break;
    // Both cases of the letter act alike: the argument's own type, not the letter, tells wide from
    // narrow text. The same holds for "s" and "S".
    case u'c':
    case u'C':
        FormatCharacter(out, field, arguments.Take());
        break;
    case u's':
    case u'S':
        FormatText(out, field, arguments.Take());
        break;
    default:
        // An unknown conversion is written as it stands.
        out.push_back(u'%');
        // Flags, width and precision are lost and no value is taken, so "%.2f" comes out as "%f".
        out.push_back(field.conversion);
        break;
    }
}

}

// A text argument under a number conversion reads as 0; its address is not shown.
std::int64_t FormatArg::AsSigned() const
{
    switch (m_kind) {
    case Kind::Signed:
        return m_signed;
    case Kind::Unsigned:
    case Kind::Pointer:
        return static_cast<std::int64_t>(m_unsigned);
    default:
        return 0;
    }
}

std::uint64_t FormatArg::AsUnsigned() const
{
    switch (m_kind) {
    case Kind::Signed:
        return static_cast<std::uint64_t>(m_signed);
    case Kind::Unsigned:
    case Kind::Pointer:
        return m_unsigned;
    default:
        return 0;
    }
}

// Narrow text is converted from the ANSI code page, and a null pointer becomes "(null)".
WString FormatArg::AsText() const
{
    switch (m_kind) {
    case Kind::Wide:
        return m_null ? WString(u"(null)") : WString(m_wide);
    case Kind::Narrow:
        return m_null ? WString(u"(null)") : WideFromAnsi(m_narrow);
    case Kind::None:
        return WString();
    // A number or pointer under "%s" gives this marker and is never followed as an address.
    default:
        return u"(?)";
    }
}

WString FormatWide(WStringView format, std::span<const FormatArg> args)
{
    WString out;
    // Only a first guess to save reallocations; the text may grow past it.
    out.reserve(format.size() + 16 * args.size());
    ArgumentCursor arguments(args);
    std::size_t i = 0;
    while (i < format.size()) {
        char16_t c = format[i++];
        if (c != u'%') {
            out.push_back(c);
            continue;
        }
        // A lone "%" at the very end is written as it stands.
        if (i >= format.size()) {
            out.push_back(u'%');
            break;
        }
        Field field;
        // A field cut off later, such as "%5" at the end, writes nothing; the text before it is
        // kept.
        if (!ReadField(format, i, field, arguments))
            break;
        FormatField(out, field, arguments);
    }
    return out;
}

}

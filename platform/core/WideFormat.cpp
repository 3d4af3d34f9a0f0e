#include "platform/core/WideFormat.h"

#include "platform/core/CodePage.h"

namespace ce {

namespace {

struct Spec {
    bool left { false };
    bool zero { false };
    bool plus { false };
    bool space { false };
    bool alternate { false };
    int width { 0 };
    int precision { -1 };
    bool wide64 { false };
    char16_t conversion { 0 };
};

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

void Pad(WString& out, const Spec& spec, WString body, WString prefix = {})
{
    std::size_t length = body.size() + prefix.size();
    std::size_t width = spec.width > 0 ? static_cast<std::size_t>(spec.width) : 0;
    if (length >= width) {
        out += prefix;
        out += body;
        return;
    }
    std::size_t fill = width - length;
    if (spec.left) {
        out += prefix;
        out += body;
        out.append(fill, u' ');
    } else if (spec.zero) {
        out += prefix;
        out.append(fill, u'0');
        out += body;
    } else {
        out.append(fill, u' ');
        out += prefix;
        out += body;
    }
}

void FormatInteger(WString& out, Spec spec, const FormatArg& arg)
{
    bool is_signed = spec.conversion == u'd' || spec.conversion == u'i';
    std::uint64_t magnitude = 0;
    WString prefix;
    if (is_signed) {
        std::int64_t value = arg.AsSigned();
        if (!spec.wide64)
            value = static_cast<std::int32_t>(value);
        if (value < 0) {
            prefix = u"-";
            magnitude = static_cast<std::uint64_t>(-(value + 1)) + 1;
        } else {
            magnitude = static_cast<std::uint64_t>(value);
            if (spec.plus)
                prefix = u"+";
            else if (spec.space)
                prefix = u" ";
        }
    } else {
        magnitude = arg.AsUnsigned();
        if (!spec.wide64)
            magnitude &= 0xFFFFFFFFu;
    }

    unsigned base = 10;
    if (spec.conversion == u'x' || spec.conversion == u'X' || spec.conversion == u'p')
        base = 16;
    else if (spec.conversion == u'o')
        base = 8;
    bool upper = spec.conversion == u'X' || spec.conversion == u'p';

    WString body = Digits(magnitude, base, upper);
    if (spec.precision >= 0) {
        if (spec.precision == 0 && magnitude == 0)
            body.clear();
        if (body.size() < static_cast<std::size_t>(spec.precision))
            body.insert(0, static_cast<std::size_t>(spec.precision) - body.size(), u'0');
        spec.zero = false;
    }
    if (spec.alternate && magnitude != 0) {
        if (base == 16)
            prefix += upper ? u"0X" : u"0x";
        else if (base == 8 && (body.empty() || body[0] != u'0'))
            body.insert(body.begin(), u'0');
    }
    if (spec.conversion == u'p') {
        spec.zero = true;
        if (spec.width == 0)
            spec.width = 8;
    }
    Pad(out, spec, std::move(body), std::move(prefix));
}

}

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

WString FormatArg::AsText() const
{
    switch (m_kind) {
    case Kind::Wide:
        return m_null ? WString(u"(null)") : WString(m_wide);
    case Kind::Narrow:
        return m_null ? WString(u"(null)") : WideFromAnsi(m_narrow);
    case Kind::None:
        return WString();
    default:
        return u"(?)";
    }
}

WString FormatWide(WStringView format, std::span<const FormatArg> args)
{
    WString out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t next_arg = 0;
    auto take = [&]() -> const FormatArg& {
        static const FormatArg missing;
        return next_arg < args.size() ? args[next_arg++] : missing;
    };

    std::size_t i = 0;
    while (i < format.size()) {
        char16_t c = format[i++];
        if (c != u'%') {
            out.push_back(c);
            continue;
        }
        if (i >= format.size()) {
            out.push_back(u'%');
            break;
        }

        Spec spec;
        for (; i < format.size(); ++i) {
            char16_t flag = format[i];
            if (flag == u'-')
                spec.left = true;
            else if (flag == u'0')
                spec.zero = true;
            else if (flag == u'+')
                spec.plus = true;
            else if (flag == u' ')
                spec.space = true;
            else if (flag == u'#')
                spec.alternate = true;
            else
                break;
        }
        if (i < format.size() && format[i] == u'*') {
            int width = static_cast<int>(take().AsSigned());
            if (width < 0) {
                spec.left = true;
                width = -width;
            }
            spec.width = width;
            ++i;
        } else {
            while (i < format.size() && format[i] >= u'0' && format[i] <= u'9' && spec.width < 100000)
                spec.width = spec.width * 10 + (format[i++] - u'0');
        }
        if (i < format.size() && format[i] == u'.') {
            ++i;
            spec.precision = 0;
            if (i < format.size() && format[i] == u'*') {
                spec.precision = static_cast<int>(take().AsSigned());
                ++i;
            } else {
                while (i < format.size() && format[i] >= u'0' && format[i] <= u'9' && spec.precision < 100000)
                    spec.precision = spec.precision * 10 + (format[i++] - u'0');
            }
        }
        while (i < format.size()) {
            char16_t modifier = format[i];
            if (modifier == u'h' || modifier == u'w' || modifier == u'l') {
                if (modifier == u'l' && i + 1 < format.size() && format[i + 1] == u'l') {
                    spec.wide64 = true;
                    ++i;
                }
                ++i;
            } else if (modifier == u'I' && format.substr(i, 3) == u"I64") {
                spec.wide64 = true;
                i += 3;
            } else {
                break;
            }
        }
        if (i >= format.size())
            break;
        spec.conversion = format[i++];

        switch (spec.conversion) {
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
            FormatInteger(out, spec, take());
            break;
        case u'c':
        case u'C': {
            const FormatArg& arg = take();
            WString body;
            if (arg.kind() == FormatArg::Kind::Wide || arg.kind() == FormatArg::Kind::Narrow)
                body = arg.AsText().substr(0, 1);
            else
                body.push_back(static_cast<char16_t>(arg.AsUnsigned()));
            spec.zero = false;
            Pad(out, spec, std::move(body));
            break;
        }
        case u's':
        case u'S': {
            WString body = take().AsText();
            if (spec.precision >= 0 && body.size() > static_cast<std::size_t>(spec.precision))
                body.resize(static_cast<std::size_t>(spec.precision));
            spec.zero = false;
            Pad(out, spec, std::move(body));
            break;
        }
        default:
            // An unknown conversion is written as it stands.
            out.push_back(u'%');
            out.push_back(spec.conversion);
            break;
        }
    }
    return out;
}

}

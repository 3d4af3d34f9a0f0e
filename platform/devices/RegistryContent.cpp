/*
 * Holds the registry in memory and turns it into text and back. Keys sit in m_keys in the order
 * they were made, and m_index finds them by their path folded to one case. Parse reads the text
 * line by line through ParseValue and builds keys with CreateKey; Serialize writes them through
 * AppendValue, which picks the most readable form that still gives back the same bytes. Parse
 * passes over comments and lines it cannot read without keeping them, so they are gone once the
 * content is serialized again.
 */
#include "platform/devices/RegistryContent.h"

#include <cstdio>

namespace ce {

namespace {

// The same numbers as REG_SZ, REG_BINARY and REG_DWORD in Registry.h.
constexpr DWORD kString = 1;
constexpr DWORD kBinary = 3;
constexpr DWORD kDword = 4;

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked `c` with IsHexDigit: whatever is not 0-9 or a-f is taken as an
// upper-case digit.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// Quoted text: backslash and quote are escaped, control characters are
// written as \xHH so that every value stays on one line.
void AppendQuoted(std::string& out, WStringView text)
{
    std::string utf8 = Utf8FromWide(text);
    out += '"';
    // Unsigned on purpose: as a signed char, a UTF-8 byte of 0x80 or more would be negative and
    // fall under the control characters below.
    for (unsigned char c : utf8) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Reads quoted text at `pos` (on the opening quote); leaves `pos` after the
// closing quote. False when the text is not well formed.
bool ReadQuoted(std::string_view line, std::size_t& pos, WString& out)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    // Collected as bytes and converted at the closing quote, since a character may take several
    // bytes and an escape gives one.
    std::string utf8;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            // Left behind the quote so that ParseValue can check what follows: an equals sign
            // after a name, the end of the line after a text.
            ++pos;
            out = WideFromUtf8(utf8);
            return true;
        }
        if (c != '\\') {
            utf8 += c;
            continue;
        }
        if (++pos >= line.size())
            return false;
        char escaped = line[pos];
        if (escaped == '\\' || escaped == '"') {
            utf8 += escaped;
        } else if (escaped == 'x' && pos + 2 < line.size() && IsHexDigit(line[pos + 1]) && IsHexDigit(line[pos + 2])) {
            // `\x0a` gives 0 * 16 + 10, a line feed. Skipping two leaves `pos` on the last digit,
            // and the loop's own step goes past it.
            utf8 += static_cast<char>(HexValue(line[pos + 1]) * 16 + HexValue(line[pos + 2]));
            pos += 2;
        } else {
            return false;
        }
    }
    // The line ended before a closing quote.
    return false;
}

void AppendHexBytes(std::string& out, const std::vector<BYTE>& data)
{
    // Room for a comma, two digits and the terminator.
    char byte[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : ",%02x", data[i]);
        out += byte;
    }
}

// Reads what AppendHexBytes writes: pairs of digits with single commas between them. Empty text is
// an empty value, and a trailing comma as in `0a,` fails because a pair must follow it. On failure
// `out` may hold the bytes read so far, so callers must drop it.
bool ReadHexBytes(std::string_view text, std::vector<BYTE>& out)
{
    out.clear();
    if (text.empty())
        return true;
    std::size_t pos = 0;
    while (true) {
        if (pos + 2 > text.size() || !IsHexDigit(text[pos]) || !IsHexDigit(text[pos + 1]))
            return false;
        out.push_back(static_cast<BYTE>(HexValue(text[pos]) * 16 + HexValue(text[pos + 1])));
        pos += 2;
        if (pos == text.size())
            return true;
        if (text[pos] != ',')
            return false;
        ++pos;
    }
}

// A string value written as text must read back as the same bytes: whole
// UTF-16 units, one terminating zero at the end and none before it.
bool IsPlainString(const RegistryValue& value, WString& text)
{
    const auto& data = value.data;
    if (value.type != kString || data.size() < 2 || data.size() % 2 != 0)
        return false;
    text.clear();
    // Low byte first, as StringBytes writes them: 41 00 is the letter A.
    for (std::size_t i = 0; i + 2 <= data.size(); i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (text.back() != u'\0')
        return false;
    text.pop_back();
    if (text.find(u'\0') != WString::npos)
        return false;
    // Lone surrogates would not survive the trip through UTF-8.
    return WideFromUtf8(Utf8FromWide(text)) == text;
}

// The reverse of IsPlainString, with the terminator put back: `Hi` becomes 48 00 69 00 00 00, and
// empty text becomes two zero bytes.
std::vector<BYTE> StringBytes(WStringView text)
{
    std::vector<BYTE> data;
    for (char16_t c : text) {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>(c >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

void AppendValue(std::string& out, const RegistryValue& value)
{
    if (value.name.empty())
        out += '@';
    else
        AppendQuoted(out, value.name);
    out += '=';
    WString text;
    // A REG_DWORD whose data is not four bytes long cannot take this form and is written as hex(4)
    // below, which keeps its length.
    if (value.type == kDword && value.data.size() == 4) {
        char word[16];
        // Each byte is widened before its shift, as a byte of 0x80 or more moved up by 24 would
        // not fit a signed int. The bytes 01 02 00 00 give dword:00000201.
        DWORD number = static_cast<DWORD>(value.data[0]) | (static_cast<DWORD>(value.data[1]) << 8)
            | (static_cast<DWORD>(value.data[2]) << 16) | (static_cast<DWORD>(value.data[3]) << 24);
        std::snprintf(word, sizeof word, "dword:%08x", static_cast<unsigned>(number));
        out += word;
    } else if (IsPlainString(value, text)) {
        AppendQuoted(out, text);
    } else {
        // Strings that are not plain end up here as well: `abc` stored without a terminator is
        // written as hex(1):61,00,62,00,63,00, so that reading it adds no zero.
        if (value.type == kBinary) {
            out += "hex:";
        } else {
            out += "hex(" + std::to_string(value.type) + "):";
        }
        AppendHexBytes(out, value.data);
    }
    out += '\n';
}

// One value line; false when it cannot be read.
bool ParseValue(std::string_view line, RegistryValue& value)
{
    std::size_t pos = 0;
    if (line.starts_with('@')) {
        value.name.clear();
        pos = 1;
    } else if (!ReadQuoted(line, pos, value.name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=')
        return false;
    std::string_view data = line.substr(pos + 1);
    if (data.starts_with('"')) {
        std::size_t text_pos = 0;
        WString text;
        // Anything after the closing quote, even a space, makes the line unreadable.
        if (!ReadQuoted(data, text_pos, text) || text_pos != data.size())
            return false;
        value.type = kString;
        value.data = StringBytes(text);
        return true;
    }
    if (data.starts_with("dword:")) {
        std::string_view digits = data.substr(6);
        // Eight digits fill a DWORD, so the loop cannot overflow. Fewer are accepted: dword:1f is
        // 31, stored as 1f 00 00 00.
        if (digits.empty() || digits.size() > 8)
            return false;
        DWORD number = 0;
        for (char c : digits) {
            if (!IsHexDigit(c))
                return false;
            number = number * 16 + static_cast<DWORD>(HexValue(c));
        }
        value.type = kDword;
        value.data = { static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
            static_cast<BYTE>(number >> 24) };
        return true;
    }
    if (data.starts_with("hex:")) {
        value.type = kBinary;
        return ReadHexBytes(data.substr(4), value.data);
    }
    if (data.starts_with("hex(")) {
        std::size_t close = data.find("):");
        // The type starts at index 4, so `close` at 4 means no digits and beyond 14 more than ten.
        // Ten are enough for 4294967295, and the range check below refuses larger numbers such as
        // 9999999999.
        if (close == std::string_view::npos || close == 4 || close > 14)
            return false;
        unsigned long long type = 0;
        for (char c : data.substr(4, close - 4)) {
            if (c < '0' || c > '9')
                return false;
            type = type * 10 + static_cast<unsigned>(c - '0');
        }
        if (type > 0xFFFFFFFFull)
            return false;
        value.type = static_cast<DWORD>(type);
        return ReadHexBytes(data.substr(close + 2), value.data);
    }
    return false;
}

// The path up to and without its last component; empty for a root.
WStringView ParentOf(WStringView path)
{
    std::size_t slash = path.rfind(u'\\');
    return slash == WStringView::npos ? WStringView() : path.substr(0, slash);
}

}

bool RegistryContent::IsRootName(WStringView name)
{
    return EqualsIgnoreCase(name, kLocalMachine) || EqualsIgnoreCase(name, kCurrentUser);
}

RegistryContent RegistryContent::Defaults()
{
    // The system's own key for the loudspeaker, at full volume as the audio
    // device starts.
    RegistryContent content;
    bool created = false;
    // CreateKey also makes the root and ControlPanel entries on the way.
    RegistryKeyEntry& volume = content.CreateKey(WString(kCurrentUser) + u"\\ControlPanel\\Volume", created);
    // Read as a DWORD this is 0xFFFFFFFF, 0xFFFF for each of the two channels.
    SetValue(volume, u"Volume", kDword, { 0xFF, 0xFF, 0xFF, 0xFF });
    return content;
}

// The pointer leads into m_keys and holds until the next key is added, which may move the entries.
RegistryKeyEntry* RegistryContent::FindKey(WStringView path)
{
    auto found = m_index.find(FoldedCopy(path));
    return found == m_index.end() ? nullptr : &m_keys[found->second];
}

const RegistryKeyEntry* RegistryContent::FindKey(WStringView path) const
{
    // The other overload changes nothing, so casting the const away here does no harm.
    return const_cast<RegistryContent*>(this)->FindKey(path);
}

// Creates missing parents first by calling itself, so a parent stands before its children in
// m_keys and in the file. `created` speaks of the last component alone. The path must already be
// well formed, without empty components.
RegistryKeyEntry& RegistryContent::CreateKey(WStringView path, bool& created)
{
    created = false;
    if (RegistryKeyEntry* existing = FindKey(path))
        return *existing;
    WStringView parent = ParentOf(path);
    if (!parent.empty()) {
        bool parent_created = false;
        RegistryKeyEntry& above = CreateKey(parent, parent_created);
        // Keep the case the parent already has.
        WString full = above.path + WString(path.substr(parent.size()));
        // `above` is a reference into m_keys that this push_back may invalidate, which is why the
        // full path is built beforehand. With the parent stored as HKEY_LOCAL_MACHINE\Software, a
        // request for hkey_local_machine\SOFTWARE\App is kept as HKEY_LOCAL_MACHINE\Software\App.
        m_keys.push_back(RegistryKeyEntry { std::move(full), {} });
    } else {
        m_keys.push_back(RegistryKeyEntry { WString(path), {} });
    }
    // The index holds places and not pointers, so it stays right when m_keys grows and its entries
    // move.
    m_index.emplace(FoldedCopy(path), m_keys.size() - 1);
    created = true;
    return m_keys.back();
}

const RegistryValue* RegistryContent::FindValue(const RegistryKeyEntry& key, WStringView name)
{
    for (const RegistryValue& value : key.values) {
        if (EqualsIgnoreCase(value.name, name))
            return &value;
    }
    return nullptr;
}

// A value that exists keeps its place and the spelling of its name, with type and data replaced; a
// new one goes to the end.
void RegistryContent::SetValue(RegistryKeyEntry& key, WStringView name, DWORD type, std::vector<BYTE> data)
{
    for (RegistryValue& value : key.values) {
        if (EqualsIgnoreCase(value.name, name)) {
            value.type = type;
            value.data = std::move(data);
            return;
        }
    }
    key.values.push_back(RegistryValue { WString(name), type, std::move(data) });
}

RegistryContent RegistryContent::Parse(std::string_view text)
{
    RegistryContent content;
    RegistryKeyEntry* current = nullptr;
    // Where each value read so far is in its key, by the key's place in
    // m_keys and the value's name folded to one case: a key of many values
    // is read without comparing every value's name with every one before.
    std::vector<std::unordered_map<WString, std::size_t>> value_index;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // After a last line without a line feed this is one past the size, which ends the loop.
        start = end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty() || line.starts_with(';'))
            continue;
        if (line.starts_with('[')) {
            // Cleared before the header is checked, so that values under a bad header are dropped
            // and do not land in the section before it.
            current = nullptr;
            if (!line.ends_with(']') || line.size() < 3)
                continue;
            WString path = WideFromUtf8(line.substr(1, line.size() - 2));
            // Without a backslash find gives npos and the whole path is taken, so a section for a
            // root itself is accepted.
            WStringView root = WStringView(path).substr(0, path.find(u'\\'));
            if (!IsRootName(root) || path.ends_with(u'\\') || path.find(u"\\\\") != WString::npos
                || path.size() > kMaxPathLength)
                continue;
            bool created = false;
            // A section that appears twice continues the same key. The pointer stays good while
            // values are read, as m_keys grows only at the next header.
            current = &content.CreateKey(path, created);
            continue;
        }
        RegistryValue value;
        if (!current || !ParseValue(line, value))
            continue;
        std::size_t key = static_cast<std::size_t>(current - content.m_keys.data());
        if (value_index.size() <= key)
            value_index.resize(key + 1);
        // The size before the push is the place the new value will get. If `Volume` is followed by
        // `VOLUME` in one key, nothing is added: the later type and data win, under the first
        // spelling and in the first place.
        auto [found, added] = value_index[key].try_emplace(FoldedCopy(value.name), current->values.size());
        if (added) {
            current->values.push_back(std::move(value));
        } else {
            current->values[found->second].type = value.type;
            current->values[found->second].data = std::move(value.data);
        }
    }
    return content;
}

std::string RegistryContent::Serialize() const
{
    std::string out = "; Registry of the terminal: one [key] a section, one value a line.\n"
                      "; \"name\"=\"text\", \"name\"=dword:hex, \"name\"=hex:bytes or \"name\"=hex(type):bytes;"
                      " @ names the default value.\n";
    for (const RegistryKeyEntry& key : m_keys) {
        // Roots always exist: they need a section only for values of their own.
        if (key.path.find(u'\\') == WString::npos && key.values.empty())
            continue;
        // A key below a root is written even without values, since its section is what makes it
        // exist when the file is read back.
        out += "\n[" + Utf8FromWide(key.path) + "]\n";
        for (const RegistryValue& value : key.values)
            AppendValue(out, value);
    }
    return out;
}

}

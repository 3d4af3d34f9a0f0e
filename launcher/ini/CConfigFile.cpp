#include "ini/CConfigFile.h"

#include "platform/core/CodePage.h"
#include "platform/files/CeStdio.h"
#include "platform/files/FileApi.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace launcher::ini {

namespace {

// Lines are read and reports composed in buffers of this size.
constexpr std::size_t kLineBuffer = 512;
// A line is read into the buffer with its terminating zero, so a longer
// physical line arrives in pieces of this length.
constexpr std::size_t kPiece = kLineBuffer - 1;

// The first letters of the names of the files that saves write first.
constexpr const WCHAR* kSavePrefix = u"ini";

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The folder part of a CE path: the root for a bare name.
ce::WString FolderOf(const ce::WString& path)
{
    std::size_t separator = path.find_last_of(u"\\/");
    if (separator == ce::WString::npos)
        return u"\\";
    return path.substr(0, separator + 1);
}

// The number in the name of a file's temporary file: the same for every
// save of that file (names that differ only in letter case are one file),
// and different for the other files of its folder as a rule.
UINT SaveNumber(const ce::WString& path)
{
    std::uint32_t hash = 2166136261u;
    for (char16_t c : path) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        hash = (hash ^ c) * 16777619u;
    }
    UINT number = (hash ^ (hash >> 16)) & 0xFFFF;
    return number == 0 ? 1 : number;
}

bool StartsWithComment(std::string_view text)
{
    return !text.empty() && std::strchr(CConfigFile::CommentCharacters, text.front()) != nullptr;
}

// One of the format's character sets, looked up in one step per character
// instead of being searched for every character of a line.
class CharacterSet {
public:
    constexpr explicit CharacterSet(const char* characters)
    {
        for (; *characters; ++characters)
            m_members[static_cast<unsigned char>(*characters)] = true;
    }

    constexpr bool Has(char c) const { return m_members[static_cast<unsigned char>(c)]; }

private:
    bool m_members[256] {};
};

constexpr CharacterSet kTrimSet { CConfigFile::TrimSet };
constexpr CharacterSet kDelimiters { CConfigFile::Delimiters };

// The text without the runs of trim-set characters at its ends.
std::string_view Trimmed(std::string_view text)
{
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && kTrimSet.Has(text[start]))
        ++start;
    while (end > start && kTrimSet.Has(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

// A line split at its first delimiter: the key, not trimmed yet, and the
// value after the delimiter; the value is empty without a delimiter.
struct KeyAndValue {
    std::string_view key;
    std::string_view value;
};

KeyAndValue Split(std::string_view line)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (kDelimiters.Has(line[i]))
            return { line.substr(0, i), line.substr(i + 1) };
    }
    return { line, {} };
}

// Hands out a stream's text in the pieces that reading it line by line into
// the line buffer gives: up to 511 characters, through the line feed when
// one comes first. It reads whole blocks of the stream's own buffer size
// into a buffer of its own, so that each character is copied once; the
// piece that a block cut in two moves in front of the next block. After the
// stream reached its end or failed, the text it gave until then still comes
// out in full.
class PieceReader {
public:
    explicit PieceReader(FILE* stream)
        : m_stream(stream)
        , m_buffer(std::make_unique_for_overwrite<char[]>(kPiece + kBlock))
    {
    }

    // False when the text is used up.
    bool Next(std::string_view& piece)
    {
        for (;;) {
            const char* text = m_buffer.get() + m_begin;
            std::size_t available = m_end - m_begin;
            std::size_t length = std::min(available, kPiece);
            if (const void* feed = std::memchr(text, '\n', length))
                length = static_cast<std::size_t>(static_cast<const char*>(feed) - text) + 1;
            else if (length < kPiece && !m_ended) {
                Refill();
                continue;
            }
            if (length == 0)
                return false;
            piece = { text, length };
            m_begin += length;
            return true;
        }
    }

private:
    static constexpr std::size_t kBlock = 65536;

    void Refill()
    {
        std::size_t rest = m_end - m_begin;
        std::memmove(m_buffer.get() + kPiece - rest, m_buffer.get() + m_begin, rest);
        m_begin = kPiece - rest;
        std::size_t got = std::fread(m_buffer.get() + kPiece, 1, kBlock, m_stream);
        m_end = kPiece + got;
        m_ended = got == 0 || std::feof(m_stream) || std::ferror(m_stream);
    }

    FILE* m_stream;
    // Room for the start of a piece, then one block.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_begin { kPiece };
    std::size_t m_end { kPiece };
    bool m_ended { false };
};

// The C library's decimal conversion, saturating at the limits of int as
// the device's runtime does.
int TextToInt(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsAsciiSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::string FormatText(const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}

CConfigFile::CConfigFile()
{
    Clear();
    AddSection(std::string(), std::string());
}

CConfigFile::~CConfigFile()
{
    if (m_dirty)
        Save();
    Clear();
}

void CConfigFile::Clear()
{
    m_dirty = false;
    m_file_name.clear();
    m_key_indexes.clear();
    m_section_index.Clear();
    m_sections.clear();
}

bool CConfigFile::Load(const std::string& fileName)
{
    FILE* stream = ce_fopen(fileName.c_str(), "r+t");
    if (!stream) {
        Report(1, "[CConfigFile::Load] Unable to open file. Does it exist?");
        return false;
    }

    std::uint32_t saved_flags = m_flags;
    m_flags |= CreateMissingSection | CreateMissingKey;

    // The unnamed section, unless a Clear before the load removed it: then
    // the first key before any header makes it again.
    std::size_t current = SectionPosition({});
    std::string pending_comment;
    PieceReader reader(stream);
    std::string_view piece;
    while (reader.Next(piece)) {
        // The text of a piece ends at the first zero byte in it, as the
        // text of a line read into a buffer does.
        std::string_view line = Trimmed(piece.substr(0, piece.find('\0')));

        if (StartsWithComment(line)) {
            pending_comment += "\n";
            pending_comment += line;
        } else if (!line.empty() && line.front() == '[') {
            std::string name(line.substr(1));
            std::size_t close = name.rfind(']');
            if (close != std::string::npos)
                name.erase(close, 1);
            CreateSectionAt(name, pending_comment, current);
            pending_comment.clear();
        } else if (!line.empty()) {
            KeyAndValue parts = Split(line);
            std::string_view key = Trimmed(parts.key);
            if (!key.empty() && !parts.value.empty()) {
                if (current == NameIndex::None)
                    CreateSectionAt(std::string(), std::string(), current);
                PutKey(current, key, parts.value, pending_comment);
                pending_comment.clear();
            }
        }
    }
    bool read_failed = std::ferror(stream) != 0;

    // The creation bits go back to what they were; a bit set before stays.
    m_flags &= ~(~saved_flags & (CreateMissingSection | CreateMissingKey));
    std::fclose(stream);

    // A read that broke off holds only part of the file. The object keeps
    // what it read, but does not take the file's name, so that its save
    // can never replace the whole file by the part.
    if (!read_failed)
        SetFileName(fileName);
    return true;
}

void CConfigFile::SetFileName(const std::string& fileName)
{
    if (!m_file_name.empty() && !NameIndex::Equal(m_file_name, fileName)) {
        m_dirty = true;
        Report(2, "[CConfigFile::SetFileName] The filename has changed from <%s> to <%s>.", m_file_name.c_str(),
            fileName.c_str());
    }
    m_file_name = fileName;
}

bool CConfigFile::CreateSection(const std::string& name, const std::string& comment)
{
    std::size_t position;
    return CreateSectionAt(name, comment, position);
}

bool CConfigFile::CreateSectionAt(const std::string& name, const std::string& comment, std::size_t& position)
{
    position = SectionPosition(name);
    if (position != NameIndex::None) {
        Report(1, "[CConfigFile::CreateSection] Section <%s> allready exists. Aborting.", name.c_str());
        return false;
    }
    position = AddSection(name, comment);
    m_dirty = true;
    return true;
}

std::size_t CConfigFile::AddSection(const std::string& name, const std::string& comment)
{
    auto section = std::make_unique<ConfigSection>();
    section->name = name;
    section->comment = comment;
    std::size_t position = m_sections.size();
    m_sections.push_back(std::move(section));
    m_key_indexes.emplace_back();
    m_section_index.Add(NameIndex::Hash(name), position);
    return position;
}

bool CConfigFile::SetValue(
    const std::string& key, const std::string& value, const std::string& comment, const std::string& section)
{
    std::size_t position = SectionPosition(section);
    if (position == NameIndex::None) {
        if (!(m_flags & CreateMissingSection))
            return false;
        if (!CreateSectionAt(section, std::string(), position))
            return false;
    }
    return PutKey(position, key, value, comment);
}

bool CConfigFile::PutKey(std::size_t section, std::string_view key, std::string_view value, const std::string& comment)
{
    ConfigSection& owner = *m_sections[section];
    std::uint32_t hash = NameIndex::Hash(key);
    std::size_t found = KeyPosition(section, key, hash);
    if (found != NameIndex::None) {
        ConfigKey& existing = *owner.keys[found];
        existing.value.assign(value);
        existing.comment = comment;
        m_dirty = true;
        return true;
    }
    if (!(m_flags & CreateMissingKey))
        return false;
    auto created = std::make_unique<ConfigKey>();
    created->name.assign(key);
    created->value.assign(value);
    created->comment = comment;
    m_key_indexes[section].Add(hash, owner.keys.size());
    owner.keys.push_back(std::move(created));
    m_dirty = true;
    return true;
}

std::size_t CConfigFile::SectionPosition(std::string_view name) const
{
    return m_section_index.Find(name, NameIndex::Hash(name),
        [&](std::size_t position) { return std::string_view(m_sections[position]->name); });
}

std::size_t CConfigFile::KeyPosition(std::size_t section, std::string_view key, std::uint32_t hash) const
{
    const ConfigSection& owner = *m_sections[section];
    return m_key_indexes[section].Find(
        key, hash, [&](std::size_t position) { return std::string_view(owner.keys[position]->name); });
}

ConfigSection* CConfigFile::FindSection(const std::string& name) const
{
    std::size_t position = SectionPosition(name);
    return position == NameIndex::None ? nullptr : m_sections[position].get();
}

ConfigKey* CConfigFile::FindKey(const std::string& key, const std::string& section) const
{
    std::size_t position = SectionPosition(section);
    if (position == NameIndex::None)
        return nullptr;
    std::size_t found = KeyPosition(position, key, NameIndex::Hash(key));
    return found == NameIndex::None ? nullptr : m_sections[position]->keys[found].get();
}

std::string CConfigFile::GetValue(const std::string& key, const std::string& section) const
{
    ConfigKey* found = FindKey(key, section);
    return found ? found->value : std::string();
}

std::string CConfigFile::GetString(
    const std::string& key, const std::string& section, const std::string& defaultValue) const
{
    std::string value = GetValue(key, section);
    return value.empty() ? defaultValue : value;
}

int CConfigFile::GetInt(const std::string& key, const std::string& section, int defaultValue) const
{
    std::string value = GetValue(key, section);
    if (value.empty())
        return defaultValue;
    return TextToInt(value);
}

int CConfigFile::ReadInt(const char* section, const char* key, int defaultValue) const
{
    return GetInt(key ? key : "", section ? section : "", defaultValue);
}

const WCHAR* CConfigFile::ReadWideString(const char* section, const char* key, const char* defaultValue)
{
    std::string text = GetString(key ? key : "", section ? section : "", defaultValue ? defaultValue : "");
    m_wide_result = ce::WideFromAnsi(text);
    auto is_blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    std::size_t start = 0;
    while (start < m_wide_result.size() && is_blank(m_wide_result[start]))
        ++start;
    std::size_t end = m_wide_result.size();
    while (end > start && is_blank(m_wide_result[end - 1]))
        --end;
    m_wide_result = m_wide_result.substr(start, end - start);
    return m_wide_result.c_str();
}

int CConfigFile::SectionCount() const
{
    return static_cast<int>(m_sections.size());
}

int CConfigFile::KeyCount() const
{
    std::size_t count = 0;
    for (const auto& section : m_sections)
        count += section->keys.size();
    return static_cast<int>(count);
}

void CConfigFile::Report(int, const char*, ...) const
{
}

void CConfigFile::Trim(std::string& text)
{
    text = std::string(Trimmed(text));
}

std::string CConfigFile::SplitKeyValue(std::string& line)
{
    KeyAndValue parts = Split(line);
    std::string key(Trimmed(parts.key));
    line = std::string(parts.value);
    return key;
}

std::string CConfigFile::CommentText(std::string comment)
{
    Trim(comment);
    if (comment.empty())
        return comment;
    if (!StartsWithComment(comment))
        return "; " + comment;
    return comment;
}

void CConfigFile::WriteLine(FILE* stream, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatText(format, args);
    va_end(args);
    PutLine(stream, text);
}

void CConfigFile::PutLine(FILE* stream, std::string& text)
{
    // Lines longer than the device's 512-byte buffer are written in full.
    if (text.empty() || (text.back() != '\n' && text.back() != '\r'))
        text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stream);
}

template <typename Visit>
bool CConfigFile::ForEachLine(Visit&& visit) const
{
    // Every line the file is written in is a format of plain "%s" fields,
    // so a line is given as its parts, each to be cut at its first zero
    // byte as "%s" cuts it.
    for (const auto& section : m_sections) {
        bool has_comment = !section->comment.empty();
        if (has_comment && !visit({ "\n", CommentText(section->comment) }))
            return false;
        if (!section->name.empty() && !visit({ has_comment ? "" : "\n", "[", section->name, "]" }))
            return false;
        for (const auto& key : section->keys) {
            if (key->name.empty())
                continue;
            // The blank lines around a key's comment depend on the stored
            // comment, not on the trimmed one.
            std::string_view around = key->comment.empty() ? "" : "\n";
            std::string comment = key->comment.empty() ? std::string() : CommentText(key->comment);
            if (!visit({ around, comment, around, key->name, "=", key->value }))
                return false;
        }
    }
    return true;
}

namespace {

std::string_view AsPrinted(std::string_view part)
{
    return part.substr(0, part.find('\0'));
}

// A line as WriteLine puts it together, in one buffer for all lines.
void JoinLine(std::string& line, std::initializer_list<std::string_view> parts)
{
    line.clear();
    for (std::string_view part : parts)
        line.append(AsPrinted(part));
}

}

bool CConfigFile::WriteContent(FILE* stream) const
{
    std::string line;
    ForEachLine([&](std::initializer_list<std::string_view> parts) {
        JoinLine(line, parts);
        PutLine(stream, line);
        return true;
    });
    return std::ferror(stream) == 0;
}

bool CConfigFile::HoldsWhatSaveWrites(LPCWSTR target) const
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(ce_wfopen(target, u"rb"), &std::fclose);
    if (!file)
        return false;
    // The file is read a piece at a time beside the lines as they are made,
    // with the "\r" that a save's text stream puts before every "\n"; the
    // first byte that differs ends the compare, which is at the first line
    // for a file kept in another layout.
    std::vector<char> piece(1 << 16);
    std::size_t at = 0;
    std::size_t held = 0;
    bool failed = false;
    auto next_is = [&](char c) {
        if (at == held) {
            held = std::fread(piece.data(), 1, piece.size(), file.get());
            at = 0;
            if (held == 0) {
                failed = std::ferror(file.get()) != 0;
                return false;
            }
        }
        return piece[at++] == c;
    };
    std::string line;
    bool same = ForEachLine([&](std::initializer_list<std::string_view> parts) {
        JoinLine(line, parts);
        if (line.empty() || (line.back() != '\n' && line.back() != '\r'))
            line.push_back('\n');
        for (char c : line) {
            if ((c == '\n' && !next_is('\r')) || !next_is(c))
                return false;
        }
        return true;
    });
    // Nothing may follow what the save writes.
    if (same && at == held) {
        at = 0;
        held = std::fread(piece.data(), 1, 1, file.get());
    }
    return same && !failed && at == held && !std::ferror(file.get());
}

bool CConfigFile::Save()
{
    if (KeyCount() == 0 && m_sections.empty()) {
        Report(1, "[CConfigFile::Save] Nothing to save.");
        return false;
    }
    if (m_file_name.empty()) {
        Report(3, "[CConfigFile::Save] No filename has been set.");
        return false;
    }

    // The file is never emptied in place: the new content goes to a
    // temporary file beside it, reaches the storage, and then replaces the
    // old file in one step. A power loss at any point leaves the old file or
    // the new one. The temporary file has the same name at every save of
    // the file, so that one left by a save that the power cut short is
    // taken over by the next save instead of staying for good.
    ce::WString target = ce::WideFromAnsi(m_file_name);
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        Report(3, "[CConfigFile::Save] Unable to save file. ");
        return false;
    }
    // A file that holds what the save would write is left as it is: the
    // terminal's configuration is rewritten at every start in the layout it
    // is stored in already, and flash need not take the same bytes again.
    if (attributes != INVALID_FILE_ATTRIBUTES && HoldsWhatSaveWrites(target.c_str())) {
        m_dirty = false;
        return true;
    }
    WCHAR temporary[MAX_PATH];
    if (GetTempFileNameW(FolderOf(target).c_str(), kSavePrefix, SaveNumber(target), temporary) == 0) {
        Report(3, "[CConfigFile::Save] Unable to save file. ");
        return false;
    }
    DWORD leftover = GetFileAttributesW(temporary);
    if (leftover != INVALID_FILE_ATTRIBUTES && (leftover & FILE_ATTRIBUTE_DIRECTORY)) {
        Report(3, "[CConfigFile::Save] Unable to save file. ");
        return false;
    }
    if (leftover != INVALID_FILE_ATTRIBUTES && (leftover & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(temporary, leftover & ~FILE_ATTRIBUTE_READONLY);
    FILE* stream = ce_wfopen(temporary, u"w+tc");
    if (!stream) {
        DeleteFileW(temporary);
        Report(3, "[CConfigFile::Save] Unable to save file. ");
        return false;
    }
    bool written = WriteContent(stream);
    written = std::fflush(stream) == 0 && written;
    written = std::fclose(stream) == 0 && written;
    if (!written || !MoveFileExW(temporary, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary);
        Report(3, "[CConfigFile::Save] Unable to save file. ");
        return false;
    }
    m_dirty = false;
    return true;
}

}

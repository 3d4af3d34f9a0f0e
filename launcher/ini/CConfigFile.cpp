#include "ini/CConfigFile.h"

#include "platform/core/CodePage.h"
#include "platform/files/CeStdio.h"
#include "platform/files/FileApi.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstring>

namespace launcher::ini {

namespace {

// Lines are read and reports composed in buffers of this size.
constexpr std::size_t kLineBuffer = 512;

// The first letters of the names of the files that saves write first.
constexpr const WCHAR* kSavePrefix = u"ini";

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

unsigned char FoldAscii(char c)
{
    auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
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

bool StartsWithComment(const std::string& text)
{
    return !text.empty() && std::strchr(CConfigFile::CommentCharacters, text.front()) != nullptr;
}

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

std::size_t CConfigFile::FoldedHash::operator()(std::string_view name) const
{
    // FNV-1a over the folded bytes.
    std::size_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= FoldAscii(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

bool CConfigFile::FoldedEqual::operator()(std::string_view a, std::string_view b) const
{
    return EqualsIgnoreAsciiCase(a, b);
}

std::size_t CConfigFile::KeyNameHash::operator()(const KeyName& key) const
{
    // The records' addresses differ in their higher bits; a multiplication
    // spreads them over every bit before the two are combined.
    auto address = reinterpret_cast<std::uintptr_t>(key.section);
    return FoldedHash {}(key.name) ^ (address * 0x9E3779B97F4A7C15ull);
}

bool CConfigFile::KeyNameEqual::operator()(const KeyName& a, const KeyName& b) const
{
    return a.section == b.section && EqualsIgnoreAsciiCase(a.name, b.name);
}

CConfigFile::CConfigFile()
{
    Clear();
    m_sections.push_back(std::make_unique<ConfigSection>());
    m_section_index.emplace(m_sections.back()->name, m_sections.back().get());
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
    m_key_index.clear();
    m_section_index.clear();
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

    std::string current_section;
    std::string pending_comment;
    bool finished = false;
    while (!finished) {
        char buffer[kLineBuffer];
        std::memset(buffer, 0, sizeof(buffer));
        std::fgets(buffer, static_cast<int>(sizeof(buffer)), stream);
        std::string line(buffer);
        Trim(line);
        finished = std::feof(stream) || std::ferror(stream);

        if (StartsWithComment(line)) {
            pending_comment += "\n";
            pending_comment += line;
        } else if (!line.empty() && line.front() == '[') {
            line.erase(0, 1);
            std::size_t close = line.rfind(']');
            if (close != std::string::npos)
                line.erase(close, 1);
            CreateSection(line, pending_comment);
            current_section = line;
            pending_comment.clear();
        } else if (!line.empty()) {
            std::string key = SplitKeyValue(line);
            if (!key.empty() && !line.empty()) {
                SetValue(key, line, pending_comment, current_section);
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
    if (!m_file_name.empty() && !EqualsIgnoreAsciiCase(m_file_name, fileName)) {
        m_dirty = true;
        Report(2, "[CConfigFile::SetFileName] The filename has changed from <%s> to <%s>.", m_file_name.c_str(),
            fileName.c_str());
    }
    m_file_name = fileName;
}

bool CConfigFile::CreateSection(const std::string& name, const std::string& comment)
{
    if (FindSection(name)) {
        Report(1, "[CConfigFile::CreateSection] Section <%s> allready exists. Aborting.", name.c_str());
        return false;
    }
    auto section = std::make_unique<ConfigSection>();
    section->name = name;
    section->comment = comment;
    m_section_index.emplace(section->name, section.get());
    m_sections.push_back(std::move(section));
    m_dirty = true;
    return true;
}

bool CConfigFile::SetValue(
    const std::string& key, const std::string& value, const std::string& comment, const std::string& section)
{
    ConfigKey* existing = FindKey(key, section);
    ConfigSection* target = FindSection(section);
    if (!target) {
        if (!(m_flags & CreateMissingSection))
            return false;
        if (!CreateSection(section, std::string()))
            return false;
        target = FindSection(section);
        if (!target)
            return false;
    }
    if (existing) {
        existing->value = value;
        existing->comment = comment;
        m_dirty = true;
        return true;
    }
    if (!(m_flags & CreateMissingKey))
        return false;
    auto created = std::make_unique<ConfigKey>();
    created->name = key;
    created->value = value;
    created->comment = comment;
    m_key_index.emplace(KeyName { target, created->name }, created.get());
    target->keys.push_back(std::move(created));
    m_dirty = true;
    return true;
}

ConfigSection* CConfigFile::FindSection(const std::string& name) const
{
    auto found = m_section_index.find(name);
    return found == m_section_index.end() ? nullptr : found->second;
}

ConfigKey* CConfigFile::FindKey(const std::string& key, const std::string& section) const
{
    ConfigSection* owner = FindSection(section);
    if (!owner)
        return nullptr;
    auto found = m_key_index.find(KeyName { owner, key });
    return found == m_key_index.end() ? nullptr : found->second;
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
    std::size_t start = text.find_first_not_of(TrimSet);
    if (start == std::string::npos) {
        text.clear();
        return;
    }
    std::size_t end = text.find_last_not_of(TrimSet);
    text = text.substr(start, end - start + 1);
}

std::string CConfigFile::SplitKeyValue(std::string& line)
{
    std::size_t delimiter = line.find_first_of(Delimiters);
    std::string key;
    if (delimiter == std::string::npos) {
        key = line;
        line.clear();
    } else {
        key = line.substr(0, delimiter);
        line.erase(0, delimiter + 1);
    }
    Trim(key);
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
    // Lines longer than the device's 512-byte buffer are written in full.
    if (text.empty() || (text.back() != '\n' && text.back() != '\r'))
        text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stream);
}

bool CConfigFile::WriteContent(FILE* stream) const
{
    for (const auto& section : m_sections) {
        bool has_comment = !section->comment.empty();
        if (has_comment)
            WriteLine(stream, "\n%s", CommentText(section->comment).c_str());
        if (!section->name.empty())
            WriteLine(stream, "%s[%s]", has_comment ? "" : "\n", section->name.c_str());
        for (const auto& key : section->keys) {
            if (key->name.empty())
                continue;
            // The blank lines around a key's comment depend on the stored
            // comment, not on the trimmed one.
            const char* around = key->comment.empty() ? "" : "\n";
            WriteLine(stream, "%s%s%s%s%c%s", around, CommentText(key->comment).c_str(), around, key->name.c_str(), '=',
                key->value.c_str());
        }
    }
    return std::ferror(stream) == 0;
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

#pragma once

#include "ini/NameIndex.h"
#include "platform/core/Win32Types.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::ini {

// One key of an INI file: narrow text in the ANSI code page. A comment of
// several lines is stored with "\n" in front of each line.
struct ConfigKey {
    std::string name;
    std::string value;
    std::string comment;
};

struct ConfigSection {
    std::string name; // empty for the unnamed section before the first header
    std::string comment;
    std::vector<std::unique_ptr<ConfigKey>> keys;
};

// An INI-style text file held in memory: ordered sections of ordered keys,
// with the comment lines attached to what follows them. Names are looked up
// without regard to ASCII letter case; the case first used stays. A changed
// object writes itself back when it is destroyed.
//
// Sections and keys are found through indexes by name, so that loading a
// file takes time in proportion to its size. Callers may change the values
// and comments of the records they are given, never their names.
class CConfigFile {
public:
    // Creation policy of SetValue; both are raised only while Load reads.
    static constexpr std::uint32_t CreateMissingSection = 2;
    static constexpr std::uint32_t CreateMissingKey = 4;

    static constexpr const char* CommentCharacters = ";#";
    static constexpr const char* Delimiters = "=:";
    static constexpr const char* Blanks = " \t\n\r";
    static constexpr const char* TrimSet = " \t\n\r=:";

    CConfigFile();
    virtual ~CConfigFile();
    CConfigFile(const CConfigFile&) = delete;
    CConfigFile& operator=(const CConfigFile&) = delete;

    void Clear();
    bool Load(const std::string& fileName);
    void SetFileName(const std::string& fileName);
    bool Save();

    bool CreateSection(const std::string& name, const std::string& comment);
    bool SetValue(
        const std::string& key, const std::string& value, const std::string& comment, const std::string& section);
    ConfigSection* FindSection(const std::string& name) const;
    ConfigKey* FindKey(const std::string& key, const std::string& section) const;

    std::string GetValue(const std::string& key, const std::string& section) const;
    std::string GetString(const std::string& key, const std::string& section, const std::string& defaultValue) const;
    int GetInt(const std::string& key, const std::string& section, int defaultValue) const;
    int ReadInt(const char* section, const char* key, int defaultValue) const;
    // The text stays valid until the next ReadWideString on this object.
    const WCHAR* ReadWideString(const char* section, const char* key, const char* defaultValue);

    int SectionCount() const;
    int KeyCount() const;

    // The class's reports (level 0 to 5) reach no output on this system, so
    // nothing is formatted; the compiler still checks every format against
    // its arguments.
    void Report(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    static void Trim(std::string& text);
    // Splits a line at its first delimiter: returns the trimmed key and
    // leaves the untrimmed value in `line`.
    static std::string SplitKeyValue(std::string& line);
    static std::string CommentText(std::string comment);
    static void WriteLine(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

    std::uint32_t flags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    bool dirty() const { return m_dirty; }
    const std::string& fileName() const { return m_file_name; }
    const std::vector<std::unique_ptr<ConfigSection>>& sections() const { return m_sections; }

private:
    std::size_t SectionPosition(std::string_view name) const;
    // The position of a key in the section at `section`; `hash` is the
    // key's NameIndex::Hash.
    std::size_t KeyPosition(std::size_t section, std::string_view key, std::uint32_t hash) const;
    // Appends a section with its empty index of keys; returns its position.
    std::size_t AddSection(const std::string& name, const std::string& comment);
    // CreateSection that also gives the position of the section of that
    // name, made now or found.
    bool CreateSectionAt(const std::string& name, const std::string& comment, std::size_t& position);
    // What SetValue does once the section is found.
    bool PutKey(std::size_t section, std::string_view key, std::string_view value, const std::string& comment);
    // The end of WriteLine: the line feed a line lacks, then the write.
    static void PutLine(FILE* stream, std::string& text);
    // Gives every line a save writes, as its parts, to `visit`, until it
    // answers false; whether it never did.
    template <typename Visit>
    bool ForEachLine(Visit&& visit) const;
    bool WriteContent(FILE* stream) const;
    // Whether the file at `target` already holds, byte for byte, what a
    // save would write into it.
    bool HoldsWhatSaveWrites(LPCWSTR target) const;

    std::uint32_t m_flags { 0 };
    std::vector<std::unique_ptr<ConfigSection>> m_sections;
    std::string m_file_name;
    bool m_dirty { false };
    std::u16string m_wide_result;
    // The sections by name, and the keys of each section by name, at the
    // section's position.
    NameIndex m_section_index;
    std::vector<NameIndex> m_key_indexes;
};

}

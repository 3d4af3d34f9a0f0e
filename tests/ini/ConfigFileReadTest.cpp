/*
 * Checks how CConfigFile turns text into sections, keys and comments, and how its lookups convert
 * what was read. The loading cases pass a text through LoadText, which writes it to a temporary
 * device and loads it from there, then query the object by index or by name. A load that found
 * content leaves the object dirty, and a dirty object writes itself out on destruction, so such
 * cases end with Forget. The trim and split cases at the end call static helpers directly and need
 * no device.
 */
#include "ini/CConfigFile.h"
#include "support/TempDevice.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using launcher::ini::CConfigFile;
using launcher::ini::ConfigKey;
using launcher::ini::ConfigSection;
using testing_support::TempDevice;

// Loads `content` as the device's file "\t.ini" into `config`; the object
// is left clean so that its destruction does not rewrite the fixture.
class ConfigFileRead : public ::testing::Test {
protected:
    // Must keep returning void, because ASSERT_TRUE returns from the function it stands in. A
    // failed load therefore ends this helper and marks the test as failed, but the calling test
    // runs on.
    void LoadText(CConfigFile& config, const std::string& content)
    {
        m_device.WriteFile("t.ini", content);
        ASSERT_TRUE(config.Load("\\t.ini"));
    }

    // Clear drops the sections together with the pending change, so the object can't be queried
    // for loaded content after this call; it belongs at the end of a test.
    static void Forget(CConfigFile& config) { config.Clear(); }

    TempDevice m_device;
};

TEST_F(ConfigFileRead, TheReadingExampleBuildsSectionsKeysAndComments)
{
    CConfigFile config;
    // The second header and key differ from the first only in case. They merge into the existing
    // [Run] and Path, so the value becomes x while the spelling "Run" and "Path" stays.
    LoadText(config, ";global note\r\ncount=3\r\n\r\n# first\r\n[Run]\r\nPath = \\Flash\\a.exe\r\n[run]\r\npath=x\r\n");

    ASSERT_EQ(config.SectionCount(), 2);
    const ConfigSection& unnamed = *config.sections()[0];
    EXPECT_EQ(unnamed.name, "");
    ASSERT_EQ(unnamed.keys.size(), 1u);
    EXPECT_EQ(unnamed.keys[0]->name, "count");
    EXPECT_EQ(unnamed.keys[0]->value, "3");
    // Each comment line is stored with a line break in front of it, so even a single line starts
    // with "\n".
    EXPECT_EQ(unnamed.keys[0]->comment, "\n;global note");

    const ConfigSection& run = *config.sections()[1];
    EXPECT_EQ(run.name, "Run");
    EXPECT_EQ(run.comment, "\n# first");
    ASSERT_EQ(run.keys.size(), 1u);
    EXPECT_EQ(run.keys[0]->name, "Path");
    EXPECT_EQ(run.keys[0]->value, "x");
    EXPECT_EQ(run.keys[0]->comment, "");
    // Filling the object during Load counts as a change, so without Forget the destructor would
    // rewrite the file.
    EXPECT_TRUE(config.dirty());
    Forget(config);
}

// The whole line is trimmed of blanks and delimiters before it is split, which explains the less
// obvious rows: "path=C:" becomes "path=C" and loses its colon, while "=x" becomes "x", has no
// delimiter left and creates no key.
TEST_F(ConfigFileRead, LinesAreTrimmedSplitAndFiledAsTheFormatSays)
{
    struct Case {
        const char* what;
        std::string file;
        std::string section;
        std::string key;
        std::string value; // empty: the key must not exist
    };
    const Case cases[] = {
        { "value keeps its leading blank", "Path = a\n", "", "Path", " a" },
        { "text after the closing bracket joins the name", "[a]b\nk=v\n", "ab", "k", "v" },
        { "blanks inside brackets stay", "[ a ]\nk=v\n", " a ", "k", "v" },
        { "only the last bracket goes", "[a]]\nk=v\n", "a]", "k", "v" },
        { "an unclosed header names the rest of the line", "[abc\nk=v\n", "abc", "k", "v" },
        { "empty brackets name the unnamed section", "[s]\n[]\nk=v\n", "", "k", "v" },
        { "trailing delimiters are trimmed away", "path=C:\n", "", "path", "C" },
        { "a leading delimiter leaves an empty value", "=x\n", "", "x", "" },
        { "the first delimiter splits", "a:b=c\n", "", "a", "b=c" },
        { "comments count only at the start", "key=value ;note\n", "", "key", "value ;note" },
        { "a line without delimiter is dropped", "lonely\n", "", "lonely", "" },
        { "keys before the first header are unnamed", "k=1\n[s]\nk=2\n", "", "k", "1" },
        { "a later duplicate key wins", "Key=1\nKEY=2\n", "", "key", "2" },
        { "duplicate sections merge", "[A]\nx=1\n[a]\ny=2\n", "A", "y", "2" },
        { "only ASCII letters ignore case", "[\xC7\xD1]\nk=1\n[\xE7\xF1]\nk=2\n", "\xC7\xD1", "k", "1" },
        { "a key of another section is another key", "[a]\nk=1\n[b]\nk=2\n", "a", "k", "1" },
        { "the last line needs no line end", "k=v", "", "k", "v" },
        { "a blank-only value is trimmed away", "k=   \n", "", "k", "" },
    };
    for (const Case& c : cases) {
        CConfigFile config;
        LoadText(config, c.file);
        // The lookup uses the row's own spelling, so rows such as "Key=1, KEY=2" searched as "key"
        // also check that names match without regard to case.
        ConfigKey* key = config.FindKey(c.key, c.section);
        if (c.value.empty())
            EXPECT_EQ(key, nullptr) << c.what;
        else
            EXPECT_EQ(key ? key->value : "<missing>", c.value) << c.what;
        Forget(config);
    }
}

TEST_F(ConfigFileRead, TheFirstSpellingOfANameStays)
{
    CConfigFile config;
    LoadText(config, "Key=1\nKEY=2\n[Sec]\n[SEC]\na=1\n");
    EXPECT_EQ(config.sections()[0]->keys[0]->name, "Key");
    EXPECT_EQ(config.sections()[1]->name, "Sec");
    // The two are the unnamed section and Sec; the two keys are Key, in the unnamed section, and
    // a, which went into Sec although it stood below [SEC].
    EXPECT_EQ(config.SectionCount(), 2);
    EXPECT_EQ(config.KeyCount(), 2);
    Forget(config);
}

TEST_F(ConfigFileRead, AClearedObjectLoadsAfresh)
{
    CConfigFile config;
    LoadText(config, "k=old\n[s]\nx=old\n");
    // Clear also removes the unnamed section that a new object starts with. As the next text has
    // no key before its first header, [t] and [S] end up at indexes 0 and 1.
    config.Clear();
    LoadText(config, "[t]\ny=1\n[S]\nx=2\n");
    ASSERT_EQ(config.SectionCount(), 2) << "the unnamed section is not made again";
    EXPECT_EQ(config.FindSection(""), nullptr);
    EXPECT_EQ(config.GetValue("k", ""), "");
    EXPECT_EQ(config.FindSection("s"), config.sections()[1].get());
    EXPECT_EQ(config.GetValue("x", "s"), "2");
    EXPECT_EQ(config.KeyCount(), 2);
    Forget(config);
}

TEST_F(ConfigFileRead, CommentsWaitForTheNextSectionOrValue)
{
    CConfigFile config;
    // Comments collect across the blank and the dropped line until k takes both. The one before
    // the second [s] is not added to the section, which already exists with an empty comment, and
    // the one at the end finds nothing to belong to.
    LoadText(config, "  ;x\n\ndropped line\n#y\nk=v\n[s]\n;lost\n[s]\n;end\n");
    EXPECT_EQ(config.FindKey("k", "")->comment, "\n;x\n#y");
    EXPECT_EQ(config.FindSection("s")->comment, "");
    Forget(config);
}

TEST_F(ConfigFileRead, LongLinesArriveInPiecesOf511Characters)
{
    CConfigFile config;
    std::string long_value(600 - 2, 'v');
    LoadText(config, "k=" + long_value + "\n");
    // The first piece is k= and 509 characters; the rest, 89 characters
    // without a delimiter, is dropped as a line of its own.
    EXPECT_EQ(config.GetValue("k", ""), long_value.substr(0, 509));
    EXPECT_EQ(config.KeyCount(), 1);
    Forget(config);

    CConfigFile split;
    // 507 letters and "=xyz" make exactly 511 characters, so the piece ends just before "b=c",
    // which then has a delimiter of its own and becomes a second key.
    LoadText(split, std::string(511 - 4, 'a') + "=xyz" + "b=c\n");
    EXPECT_EQ(split.GetValue(std::string(511 - 4, 'a'), ""), "xyz");
    EXPECT_EQ(split.GetValue("b", ""), "c") << "the second piece is a line of its own";
    Forget(split);
}

// A file is read in blocks far larger than a line: lines, line ends and the
// 511-character pieces of long lines fall on every position of a block's
// end somewhere in this file, and each must load as in a small file.
TEST_F(ConfigFileRead, LinesAcrossTheReadBlocksLoadAsInASmallFile)
{
    std::string content;
    std::vector<std::pair<std::string, std::string>> expected;
    for (int i = 0; content.size() < 300'000; ++i) {
        std::string key = "Key" + std::to_string(i);
        // Lengths run from 1 to 700 and jump about: i = 18 gives 1 + 666 = 667, i = 19 gives 1 + 3
        // = 4. The line ends thus drift over the block ends instead of falling into a fixed
        // pattern.
        std::size_t length = 1 + static_cast<std::size_t>(i) * 37 % 700; // some lines longer than a piece
        std::string value(length, static_cast<char>('a' + i % 26));
        std::string line = key + "=" + value;
        content += line + "\r\n";
        // Only the part of the value inside the first 511 characters is expected. For i = 18 the
        // line has 6 + 667 = 673 characters, so 511 - 5 - 1 = 505 remain. The tail holds letters
        // only, has no delimiter and is dropped.
        expected.emplace_back(
            key, line.substr(key.size() + 1, std::min<std::size_t>(line.size(), 511) - key.size() - 1));
    }
    CConfigFile config;
    LoadText(config, content);
    // An equal count shows that no tail of a long line turned into a key and that no line was lost
    // at a block's end.
    ASSERT_EQ(config.KeyCount(), static_cast<int>(expected.size()));
    for (const auto& [key, value] : expected) {
        std::string upper = key;
        // Looking up KEY18 for the stored Key18 makes the large file check the case-blind search
        // as well.
        std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return std::toupper(c); });
        ASSERT_EQ(config.GetValue(upper, ""), value) << key;
    }
    Forget(config);
}

TEST_F(ConfigFileRead, CountsIncludeTheUnnamedSection)
{
    CConfigFile config;
    LoadText(config, "[0]\na=1\n[1]\nb=2\n[2]\n");
    // Three headers and the unnamed section, which counts although no key stands in it.
    EXPECT_EQ(config.SectionCount(), 4);
    EXPECT_EQ(config.KeyCount(), 2);
    Forget(config);
}

TEST_F(ConfigFileRead, AnEmptyFileLoadsCleanly)
{
    CConfigFile config;
    LoadText(config, "");
    EXPECT_EQ(config.SectionCount(), 1);
    EXPECT_EQ(config.KeyCount(), 0);
    // With nothing read there is no change to write back, so this test needs no Forget.
    EXPECT_FALSE(config.dirty());
}

TEST_F(ConfigFileRead, GetIntConvertsAsTheRuntimeDoes)
{
    CConfigFile config;
    // Conversion skips leading blanks, stops at the first character that is no digit and clamps at
    // the limits of int. A key that exists without a number, such as abc, gives 0; the default of
    // 55 is for a missing key.
    LoadText(config, "abc=abc\nlead= 12x\nneg=-7\nplus=+3\nhuge=99999999999\nlow=-99999999999\n");
    struct Case {
        const char* key;
        int expected;
    };
    const Case cases[] = {
        { "abc", 0 },
        { "lead", 12 },
        { "neg", -7 },
        { "plus", 3 },
        { "huge", INT_MAX },
        { "low", INT_MIN },
        { "missing", 55 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(config.GetInt(c.key, "", 55), c.expected) << c.key;
    // ReadInt takes the section before the key, the reverse of GetInt.
    EXPECT_EQ(config.ReadInt("", "neg", 1), -7);
    Forget(config);
}

TEST_F(ConfigFileRead, GetStringFallsBackOnEmptyOrMissingValues)
{
    CConfigFile config;
    config.SetFlags(CConfigFile::CreateMissingKey);
    // An empty value has to be set by hand, since a line such as "empty=" loses its delimiter on
    // loading and makes no key. The unnamed section already exists, so the flag for missing keys
    // is enough.
    ASSERT_TRUE(config.SetValue("empty", "", "", ""));
    EXPECT_EQ(config.GetString("empty", "", "dflt"), "dflt");
    EXPECT_EQ(config.GetString("missing", "nosection", "dflt"), "dflt");
    EXPECT_EQ(config.GetValue("missing", ""), "");
    Forget(config);
}

TEST_F(ConfigFileRead, ReadWideStringConvertsTheCodePageAndTrims)
{
    CConfigFile config;
    // "\xC7\xD1\xB1\xDB" is Korean text in the code page.
    LoadText(config, "[0]\ntitle= \xC7\xD1\xB1\xDB \t\nplain=abc\n");
    // The blank after the delimiter survives loading as part of the value, so it is ReadWideString
    // that has to remove it. The result is compared before the next call, so the test does not
    // rely on the pointer staying valid beyond that.
    const WCHAR* title = config.ReadWideString("0", "title", "");
    EXPECT_EQ(ce::WString(title), u"\uD55C\uAE00");
    // The default passes through the same trimming as a stored value.
    EXPECT_EQ(ce::WString(config.ReadWideString("0", "missing", " dflt ")), u"dflt");
    EXPECT_EQ(ce::WString(config.ReadWideString("0", "plain", "")), u"abc");
    Forget(config);
}

TEST_F(ConfigFileRead, CreationFlagsAreRaisedOnlyDuringLoad)
{
    // Loading has to create s and k even when the caller set no flag, and must then put back
    // exactly the caller's flags, whichever bits they hold.
    for (std::uint32_t before : { 0u, CConfigFile::CreateMissingSection, CConfigFile::CreateMissingKey | 1u }) {
        CConfigFile config;
        config.SetFlags(before);
        LoadText(config, "[s]\nk=v\n");
        EXPECT_EQ(config.flags(), before);
        Forget(config);
    }

    CConfigFile config;
    LoadText(config, "[s]\nk=v\n");
    EXPECT_FALSE(config.SetValue("new", "1", "", "s")) << "outside Load only existing keys change";
    EXPECT_FALSE(config.SetValue("k", "1", "", "other"));
    EXPECT_TRUE(config.SetValue("K", "2", "", "S"));
    EXPECT_EQ(config.GetValue("k", "s"), "2");
    Forget(config);
}

TEST_F(ConfigFileRead, FilesThatCannotBeOpenedForUpdateAreNotLoaded)
{
    m_device.WriteFile("ro.ini", "k=v\n");
    m_device.SetReadOnly("ro.ini", true);
    // A missing file, a missing folder and a read-only file. Load wants write access from the
    // start, and after a refusal the object is as new: one section and not dirty, so its
    // destruction leaves ro.ini alone.
    for (const char* path : { "\\missing.ini", "\\NoFolder\\a.ini", "\\ro.ini" }) {
        CConfigFile config;
        EXPECT_FALSE(config.Load(path)) << path;
        EXPECT_EQ(config.SectionCount(), 1) << path;
        EXPECT_FALSE(config.dirty()) << path;
    }
    EXPECT_EQ(m_device.ReadFile("ro.ini"), "k=v\n");
}

TEST_F(ConfigFileRead, FileNameChangesMarkTheObjectDirty)
{
    CConfigFile config;
    config.SetFileName("\\a.ini");
    EXPECT_FALSE(config.dirty()) << "the first name is no change";
    // Names are compared without regard to case, yet the new spelling is stored.
    config.SetFileName("\\A.INI");
    EXPECT_FALSE(config.dirty()) << "a change of case only";
    EXPECT_EQ(config.fileName(), "\\A.INI");
    // A really different name means the content is not yet in that file. Forget below keeps the
    // destructor from creating b.ini.
    config.SetFileName("\\b.ini");
    EXPECT_TRUE(config.dirty());
    Forget(config);
}

TEST(ConfigFileText, TrimRemovesBlanksAndDelimitersAtBothEnds)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        { " \t key = value \r\n", "key = value" },
        { "==:x:==", "x" },
        { " = : \r\n", "" },
        { "a b", "a b" },
        { "", "" },
    };
    // Trim works in place and touches the ends only: in " \t key = value \r\n" the inner " = "
    // stays, while a text made of blanks and delimiters alone becomes empty.
    for (const Case& c : cases) {
        std::string text = c.in;
        CConfigFile::Trim(text);
        EXPECT_EQ(text, c.out) << "[" << c.in << "]";
    }
}

// SplitKeyValue returns the key and leaves the value in its argument. Without a delimiter the
// whole line is the key and the argument ends up empty. The row " =x" gives an empty key here,
// which Load avoids by trimming the line first.
TEST(ConfigFileText, SplitKeyValueTrimsTheKeyOnly)
{
    struct Case {
        std::string line;
        std::string key;
        std::string value;
    };
    const Case cases[] = {
        { "Path = a", "Path", " a" },
        { "a:b=c", "a", "b=c" },
        { "nodelimiter", "nodelimiter", "" },
        { " =x", "", "x" },
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        EXPECT_EQ(CConfigFile::SplitKeyValue(line), c.key) << c.line;
        EXPECT_EQ(line, c.value) << c.line;
    }
}

}

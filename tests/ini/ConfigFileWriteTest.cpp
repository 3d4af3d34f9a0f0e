/*
 * Checks what CConfigFile puts on disk, both through an explicit Save and through the destructor
 * of a dirty object. The first cases fix the layout of the written text and the conditions under
 * which a save is refused. The later ones compare inode numbers to tell a replaced file from an
 * untouched one, and arm FileFaults to break a save or a load at a chosen file operation. Faults
 * are armed just before the call under test and reset right after it. Tests that must not trigger
 * the destructor's save call Clear first.
 */
#include "ini/CConfigFile.h"
#include "platform/files/FileFaults.h"
#include "support/TempDevice.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using launcher::ini::CConfigFile;
using testing_support::TempDevice;

// Offers the load-and-destroy round trip and a folder listing that reveals leftover temporary
// files. Googletest builds a new fixture for each test, so files written by one test are not seen
// by another.
class ConfigFileWrite : public ::testing::Test {
protected:
    // Loads the fixture and lets the object go out of scope, as the
    // configuration loading does; returns what is on disk afterwards.
    std::string LoadAndDestroy(const std::string& content)
    {
        // Written anew on each call, so a test may call this twice and the second round does not
        // depend on the first.
        m_device.WriteFile("Launcher/config.ini", content);
        {
            CConfigFile config;
            // EXPECT is used because ASSERT can't stand in a function that returns a value. The
            // path reaches the Launcher folder by way of "..", so the load and the later save both
            // have to resolve it.
            EXPECT_TRUE(config.Load("\\ResidentFlash\\..\\Launcher\\config.ini"));
        }
        // Read only after the inner scope has closed, because it is the destructor that writes the
        // file.
        return m_device.ReadFile("Launcher/config.ini");
    }

    // The names in a folder of the device, sorted, without the host state.
    std::vector<std::string> FilesIn(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_device.Host(folder))) {
            std::string name = entry.path().filename().string();
            if (name != ".device")
                names.push_back(name);
        }
        // A directory iterator gives no fixed order, and the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDevice m_device;
};

TEST_F(ConfigFileWrite, TheReadingExampleIsWrittenAsSevenLines)
{
    std::string written
        = LoadAndDestroy(";global note\r\ncount=3\r\n\r\n# first\r\n[Run]\r\nPath = \\Flash\\a.exe\r\n");
    // The layout puts one blank line before a comment or a section header and drops the blanks
    // before the delimiter. The blank after it belongs to the value, hence "Path= ".
    EXPECT_EQ(written, "\r\n;global note\r\ncount=3\r\n\r\n# first\r\n[Run]\r\nPath= \\Flash\\a.exe\r\n");
}

TEST_F(ConfigFileWrite, LoadingAndDestroyingRewritesTheFileInTheLayout)
{
    // Lines that vanish are those without a delimiter after trimming: "no delimiter here",
    // "=novalue" and "Mute=". [paths] merges into [Paths], where KEY=2 changes the value of Key
    // but not its spelling, and the colon after Root comes back as an equals sign.
    const std::string original = "; top\r\n"
                                 "\r\n"
                                 "\r\n"
                                 "[Paths]\r\n"
                                 "   Root  :  \\Flash  \r\n"
                                 "no delimiter here\r\n"
                                 "=novalue\r\n"
                                 "Key=1\r\n"
                                 "[paths]\r\n"
                                 "KEY=2\r\n"
                                 "; about Sound\r\n"
                                 "#  second line\r\n"
                                 "[Sound]\r\n"
                                 "Volume=5\r\n"
                                 "Mute=\r\n"
                                 "[Empty]\r\n"
                                 "; a comment at the end is lost\r\n";
    const std::string expected = "\r\n"
                                 "; top\r\n"
                                 "[Paths]\r\n"
                                 "Root=  \\Flash\r\n"
                                 "Key=2\r\n"
                                 "\r\n"
                                 "; about Sound\r\n"
                                 "#  second line\r\n"
                                 "[Sound]\r\n"
                                 "Volume=5\r\n"
                                 "\r\n"
                                 "[Empty]\r\n";
    EXPECT_EQ(LoadAndDestroy(original), expected);
}

TEST_F(ConfigFileWrite, TheRewrittenFileReadsBackToTheSameContent)
{
    // The first pass normalizes the text, for example "b = 2" to "b= 2" and "c:3" to "c=3". The
    // second must then change nothing, or the file would drift with each load.
    std::string once = LoadAndDestroy("a=1\n;c\n[s]\nb = 2\n[t]\n#d\nc:3\n");
    EXPECT_EQ(LoadAndDestroy(once), once);
}

// CommentText drops the leading line break of the stored form and puts "; " in front unless the
// text already starts with a comment character. Blank text gives an empty result. Line breaks
// inside stay "\n" here, while a saved file has "\r\n" in their place.
TEST_F(ConfigFileWrite, CommentTextAddsTheCommentCharacterWhenMissing)
{
    struct Case {
        std::string stored;
        std::string written;
    };
    const Case cases[] = {
        { "\n;note", ";note" },
        { "\n#note", "#note" },
        { "plain words", "; plain words" },
        { "\n;one\n;two", ";one\n;two" },
        { "first\n;second", "; first\n;second" },
        { "  \t ", "" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CConfigFile::CommentText(c.stored), c.written) << "[" << c.stored << "]";
}

TEST_F(ConfigFileWrite, CommentsSetByCallersAndBlankCommentsKeepTheirLines)
{
    CConfigFile config;
    config.SetFileName("\\made.ini");
    // Outside Load, new sections and keys are refused unless these flags are set. SetValue below
    // needs both of them to make x in the new section T.
    config.SetFlags(CConfigFile::CreateMissingSection | CConfigFile::CreateMissingKey);
    ASSERT_TRUE(config.SetValue("plain", "1", "", ""));
    ASSERT_TRUE(config.CreateSection("S", "section words"));
    ASSERT_TRUE(config.SetValue("k", "v", "key words", "S"));
    // A comment of blanks is not the same as none: it yields the separating blank line and an
    // empty comment line, so two blank lines stand before blank=b, whereas x, with an empty
    // comment, gets no line at all.
    ASSERT_TRUE(config.SetValue("blank", "b", "   ", "S"));
    ASSERT_TRUE(config.SetValue("x", "y", "", "T"));
    ASSERT_TRUE(config.Save());
    EXPECT_FALSE(config.dirty());
    EXPECT_EQ(m_device.ReadFile("made.ini"),
        "plain=1\r\n"
        "\r\n"
        "; section words\r\n"
        "[S]\r\n"
        "\r\n"
        "; key words\r\n"
        "k=v\r\n"
        "\r\n"
        "\r\n"
        "blank=b\r\n"
        "\r\n"
        "[T]\r\n"
        "x=y\r\n");
}

// An explicit Save creates the file even though nothing was changed. The unnamed section has no
// header line, so without keys the file has zero bytes.
TEST_F(ConfigFileWrite, AnObjectWithOnlyTheUnnamedSectionSavesAnEmptyFile)
{
    CConfigFile config;
    config.SetFileName("\\empty.ini");
    EXPECT_TRUE(config.Save());
    EXPECT_TRUE(m_device.Exists("empty.ini"));
    EXPECT_EQ(m_device.ReadFile("empty.ini"), "");
}

// The 511-character limit applies to reading only. Loading this file again would keep just the
// first 509 characters of the value.
TEST_F(ConfigFileWrite, LongLinesAreWrittenInFull)
{
    CConfigFile config;
    config.SetFileName("\\long.ini");
    config.SetFlags(CConfigFile::CreateMissingKey);
    std::string value(2000, 'z');
    ASSERT_TRUE(config.SetValue("k", value, "", ""));
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(m_device.ReadFile("long.ini"), "k=" + value + "\r\n");
}

TEST_F(ConfigFileWrite, SaveRefusesWhatItCannotWrite)
{
    m_device.WriteFile("ro.ini", "k=v\r\n");
    m_device.SetReadOnly("ro.ini", true);
    struct Case {
        const char* what;
        std::string name;
        bool clear;
    };
    const Case cases[] = {
        { "nothing to save", "\\x.ini", true },
        { "no file name", "", false },
        { "a folder that does not exist", "\\NoFolder\\x.ini", false },
        { "a read-only file", "\\ro.ini", false },
        { "a folder in the file's place", "\\", false },
    };
    for (const Case& c : cases) {
        CConfigFile config;
        config.SetFileName(c.name);
        if (c.clear) {
            config.Clear();
            // The name is set again after Clear, so that the save fails for lack of sections and
            // not, perhaps, for lack of a name.
            config.SetFileName(c.name);
        }
        EXPECT_FALSE(config.Save()) << c.what;
        // Keeps the destructor from trying the refused save a second time.
        config.Clear();
    }
    EXPECT_EQ(m_device.ReadFile("ro.ini"), "k=v\r\n");
    EXPECT_FALSE(m_device.Exists("x.ini"));
    EXPECT_FALSE(m_device.Exists("NoFolder"));
    EXPECT_EQ(FilesIn(""), std::vector<std::string> { "ro.ini" }) << "no file of the failed saves stays";
}

// The save writes its new content to a file of its own first: a file of
// any other name beside the configuration, such as the user's own copy
// "config.ini.tmp", is never overwritten or consumed.
TEST_F(ConfigFileWrite, ASaveLeavesOtherFilesBesideItAlone)
{
    m_device.WriteFile("Launcher/config.ini.tmp", "[Mine]\r\nkeep=1\r\n");
    m_device.WriteFile("Launcher/notes.txt", "notes");
    // The input lacks the blank line that the layout puts before a header, so the content differs
    // from what a save produces and the file really is written in both rounds.
    EXPECT_EQ(LoadAndDestroy("[Launcher]\r\nCompany=1\r\n"), "\r\n[Launcher]\r\nCompany=1\r\n");
    EXPECT_EQ(LoadAndDestroy("[Launcher]\r\nCompany=2\r\n"), "\r\n[Launcher]\r\nCompany=2\r\n");
    EXPECT_EQ(m_device.ReadFile("Launcher/config.ini.tmp"), "[Mine]\r\nkeep=1\r\n");
    EXPECT_EQ(m_device.ReadFile("Launcher/notes.txt"), "notes");
    EXPECT_EQ(FilesIn("Launcher"), (std::vector<std::string> { "config.ini", "config.ini.tmp", "notes.txt" }));
}

// Giving a new object its first name does not make it dirty, so its destruction creates no file.
TEST_F(ConfigFileWrite, AnObjectThatWasNeverChangedWritesNothing)
{
    {
        CConfigFile config;
        config.SetFileName("\\untouched.ini");
    }
    EXPECT_FALSE(m_device.Exists("untouched.ini"));
}

// A file that holds what a save would write is not written again (the same
// file stays, with no temporary beside it); one that differs by a byte,
// its line ends included, is replaced.
TEST_F(ConfigFileWrite, AFileThatHoldsWhatASaveWritesIsLeftAsItIs)
{
    struct Case {
        const char* content;
        bool kept;
    };
    const Case cases[] = {
        { "\r\n[Launcher]\r\nCompany=1\r\n", true },
        { "\r\n[Launcher]\r\nCompany=1\n", false },
        { "[Launcher]\r\nCompany=1\r\n", false },
        { "\r\n[Launcher]\r\nCompany=1\r\n\r\n", false },
        { "\r\n[Launcher]\r\nCompany=1", false },
    };
    for (const Case& c : cases) {
        m_device.WriteFile("Launcher/config.ini", c.content);
        // The inode number tells whether the file was replaced. A new file exists beside the old
        // one until it takes its place, so the two can't share a number. It is read after
        // WriteFile, which prepares the file for this round.
        struct stat before_info {};
        ASSERT_EQ(::stat(m_device.Host("Launcher/config.ini").c_str(), &before_info), 0);
        {
            CConfigFile config;
            ASSERT_TRUE(config.Load("\\Launcher\\config.ini"));
            // Sets the value that was loaded, so only the blank lines and line ends of the file
            // decide whether it is replaced.
            ASSERT_TRUE(config.SetValue("Company", "1", "", "Launcher"));
            // Leaving the file alone counts as a successful save: the result is true and the
            // object becomes clean, so the destructor has nothing left to do.
            EXPECT_TRUE(config.Save()) << c.content;
            EXPECT_FALSE(config.dirty());
        }
        struct stat after_info {};
        ASSERT_EQ(::stat(m_device.Host("Launcher/config.ini").c_str(), &after_info), 0);
        EXPECT_EQ(after_info.st_ino == before_info.st_ino, c.kept) << c.content;
        EXPECT_EQ(m_device.ReadFile("Launcher/config.ini"), "\r\n[Launcher]\r\nCompany=1\r\n");
        EXPECT_EQ(FilesIn("Launcher"), std::vector<std::string> { "config.ini" });
    }
}

// A file of many pieces of reading is compared to its end: one that holds
// the save's bytes stays, one whose last value differs is replaced.
TEST_F(ConfigFileWrite, ALargeFileIsComparedToItsLastByte)
{
    // Starts with the blank line of the layout, so that an unchanged load and save gives exactly
    // these bytes.
    std::string content = "\r\n[Launcher]\r\n";
    for (int i = 0; i < 20000; ++i)
        content += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
    ASSERT_GT(content.size(), 200000u);
    for (bool kept : { true, false }) {
        m_device.WriteFile("Launcher/config.ini", content);
        struct stat before_info {};
        ASSERT_EQ(::stat(m_device.Host("Launcher/config.ini").c_str(), &before_info), 0);
        {
            CConfigFile config;
            ASSERT_TRUE(config.Load("\\Launcher\\config.ini"));
            if (!kept) {
                // The loaded value is 19999 * 7 = 139993. The new one has the same length and
                // differs in its last digit, so neither the size nor an early part of the file
                // gives the change away.
                ASSERT_TRUE(config.SetValue("Key19999", "139992", "", "Launcher"));
            }
            EXPECT_TRUE(config.Save());
        }
        struct stat after_info {};
        ASSERT_EQ(::stat(m_device.Host("Launcher/config.ini").c_str(), &after_info), 0);
        EXPECT_EQ(after_info.st_ino == before_info.st_ino, kept);
        std::string expected = content;
        // The text ends in "139993\r\n", so the last digit is the third character from the end.
        if (!kept)
            expected.replace(expected.size() - 3, 1, "2");
        EXPECT_EQ(m_device.ReadFile("Launcher/config.ini"), expected);
    }
}

// The file on disk after a save that a fault interrupted is the old one or
// the complete new one, never a part, never empty.
TEST_F(ConfigFileWrite, AnInterruptedSaveLeavesTheOldFileWhole)
{
    const std::string old_content = "[Launcher]\r\nLogo=\\Flash\\logo.bmp\r\nCompany=1\r\n";
    const std::string new_content = "\r\n[Launcher]\r\nLogo=\\Flash\\logo.bmp\r\nCompany=2\r\n";

    // Plain failures come first because they check that only config.ini is in the folder; a
    // temporary file left by a power loss could upset that check.
    for (bool power_loss : { false, true }) {
        // Each round moves the fault one operation further. The loop has no fixed end, so it keeps
        // covering the whole save if the number of operations changes.
        for (std::uint64_t point = 1;; ++point) {
            m_device.WriteFile("config.ini", old_content);
            CConfigFile config;
            ASSERT_TRUE(config.Load("\\config.ini"));
            ASSERT_TRUE(config.SetValue("Company", "2", "", "Launcher"));
            // Armed after the load, so that the fault strikes inside Save.
            if (power_loss)
                ce::FileFaults::PowerLossAt(point);
            else
                ce::FileFaults::FailOperation(point);
            bool saved = config.Save();
            // The count must be taken before Reset, since it decides below whether the fault was
            // reached at all.
            std::uint64_t operations = ce::FileFaults::Count();
            ce::FileFaults::Reset();

            std::string on_disk = m_device.ReadFile("config.ini");
            if (saved) {
                EXPECT_EQ(on_disk, new_content) << "point " << point;
            } else {
                // After a plain failure the old content must still be there. A power loss may also
                // come once the new file has taken its place, so that Save reports failure
                // although the new content is complete.
                EXPECT_TRUE(on_disk == old_content || (power_loss && on_disk == new_content))
                    << (power_loss ? "power loss" : "failure") << " at operation " << point << ": " << on_disk;
                // The change is still unsaved, so a later save or the destructor can try again.
                EXPECT_TRUE(config.dirty());
                // After a plain failure the save can still remove its temporary file; after a
                // power loss it can't.
                if (!power_loss) {
                    EXPECT_EQ(FilesIn(""), std::vector<std::string> { "config.ini" }) << "point " << point;
                }
            }
            // The faults are off by now, so without this the destructor would complete the save
            // that was meant to fail.
            config.Clear();
            if (point > operations)
                break; // the fault came after the last operation: every point was tried
        }
    }
}

// Each save that the power cut short leaves its temporary file behind; the
// next save of the same file takes that one over, so that years of such
// losses never fill the folder.
TEST_F(ConfigFileWrite, SavesCutShortByPowerLossesLeaveNoTemporaryFilesBehindTheNextSave)
{
    for (std::uint64_t point = 1; point <= 6; ++point) {
        // Two files share the folder, so the leftovers of one must not hinder or outlast the saves
        // of the other.
        for (const char* name : { "\\Launcher\\config.ini", "\\Launcher\\launcher.dat" }) {
            // The offset 10 skips "\Launcher\", two backslashes and eight letters, and leaves the
            // bare file name.
            m_device.WriteFile(std::string("Launcher/") + (name + 10), "[setting]\r\ncompany=1\r\n");
            CConfigFile config;
            ASSERT_TRUE(config.Load(name));
            // Gives 2 to 7, never the loaded 1, so the save has something to write.
            ASSERT_TRUE(config.SetValue("company", std::to_string(point + 1), "", "setting"));
            ce::FileFaults::PowerLossAt(point);
            // The result is not checked, because this loop only produces the leftovers.
            config.Save();
            ce::FileFaults::Reset();
            // Otherwise the destructor would save without a fault and clean up too early, and the
            // loop below would have nothing to prove.
            config.Clear();
        }
    }
    for (const char* name : { "\\Launcher\\config.ini", "\\Launcher\\launcher.dat" }) {
        CConfigFile config;
        ASSERT_TRUE(config.Load(name));
        // No earlier round used 9, so the content differs from the disk whichever round's file
        // survived, and the save must write.
        ASSERT_TRUE(config.SetValue("company", "9", "", "setting"));
        EXPECT_TRUE(config.Save()) << name;
    }
    EXPECT_EQ(FilesIn("Launcher"), (std::vector<std::string> { "config.ini", "launcher.dat" }));
    EXPECT_EQ(m_device.ReadFile("Launcher/launcher.dat"), "\r\n[setting]\r\ncompany=9\r\n");
}

// A read that broke off must not let the destructor replace the file by the
// part that was read.
TEST_F(ConfigFileWrite, APartlyReadFileIsNeverWrittenBack)
{
    std::string content;
    for (int i = 0; i < 2000; ++i)
        content += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    m_device.WriteFile("big.ini", content);
    {
        CConfigFile config;
        ce::FileFaults::FailOperation(3); // open, first read, then the second read fails
        // Load reports success although the reading broke off, so its result alone does not tell a
        // partial load from a full one.
        EXPECT_TRUE(config.Load("\\big.ini"));
        // Reset before the scope closes, so that a write by the destructor would succeed and show
        // up in the comparison below.
        ce::FileFaults::Reset();
        EXPECT_GT(config.KeyCount(), 0);
        // Together with the check above this proves a partial load: some keys arrived, but not all
        // 2000. The file has to be longer than one read for that.
        EXPECT_LT(config.KeyCount(), 2000);
    }
    EXPECT_EQ(m_device.ReadFile("big.ini"), content);
}

}

/*
 * Runs the safe copy on one small file and checks the returned bool, the exact set of files left
 * in flash and, in many cases, the exact debug log. Replacing a file takes a rename to .old, a
 * copy and a delete of .old; creating one takes a copy to .new and a rename. SafeCopyFile picks
 * between them by whether the destination exists, and the table test fails each step in turn.
 * Tests that need several runs from the same start build their own devices instead of using the
 * fixture's.
 */
#include "datacache/SafeCopy.h"
#include "NavigationDevice.h"
#include "platform/files/FileFaults.h"

#include <gtest/gtest.h>

namespace {

using namespace launcher::datacache;

using Files = std::map<std::string, std::string>;

class SafeCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_device.WriteFile("kaTrip/VXRoad/a.dat", "new content");
        m_device.MakeFolder("ResidentFlash/VXRoad");
    }

    NavigationDevice m_device;
};

TEST_F(SafeCopy, ReplacesAnExistingFileWithoutLeavingOldFiles)
{
    m_device.WriteFile("ResidentFlash/VXRoad/a.dat", "old");
    EXPECT_TRUE(SafeCopyFile(u"\\kaTrip\\VXRoad\\a.dat", u"\\ResidentFlash\\VXRoad\\a.dat"));
    EXPECT_EQ(m_device.Files("ResidentFlash"), (Files { { "VXRoad/a.dat", "new content" } }));
    EXPECT_EQ(m_device.DebugLog(), "");
}

TEST_F(SafeCopy, CreatesAMissingFileWithoutLeavingNewFiles)
{
    EXPECT_TRUE(SafeCopyFile(u"\\kaTrip\\VXRoad\\a.dat", u"\\ResidentFlash\\VXRoad\\a.dat"));
    EXPECT_EQ(m_device.Files("ResidentFlash"), (Files { { "VXRoad/a.dat", "new content" } }));
}

// b.dat exists though the operation for new files is called, and c.dat is missing though the one
// for updates is; both must still end with the new content alone.
TEST_F(SafeCopy, EachOperationHandsOverWhenTheOtherOneFits)
{
    m_device.WriteFile("ResidentFlash/VXRoad/b.dat", "old");
    EXPECT_TRUE(SafeCopyFile_CopyNew(u"\\kaTrip\\VXRoad\\a.dat", u"\\ResidentFlash\\VXRoad\\b.dat"));
    EXPECT_TRUE(SafeCopyFile_Updated(u"\\kaTrip\\VXRoad\\a.dat", u"\\ResidentFlash\\VXRoad\\c.dat"));
    EXPECT_EQ(m_device.Files("ResidentFlash"),
        (Files { { "VXRoad/b.dat", "new content" }, { "VXRoad/c.dat", "new content" } }));
}

TEST_F(SafeCopy, AStaleNewFileIsOverwrittenAndMovedIntoPlace)
{
    for (bool read_only : { false, true }) {
        // A new device for each turn: a.dat from the first turn would make the second take the
        // replacing path instead of the one that writes the .new file.
        NavigationDevice device;
        device.WriteFile("kaTrip/VXRoad/a.dat", "new content");
        device.WriteFile("ResidentFlash/VXRoad/a.dat.new", "stale");
        device.SetReadOnly("ResidentFlash/VXRoad/a.dat.new", read_only);
        EXPECT_TRUE(SafeCopyFile(u"\\kaTrip\\VXRoad\\a.dat", u"\\ResidentFlash\\VXRoad\\a.dat"))
            << "read-only: " << read_only;
        EXPECT_EQ(device.Files("ResidentFlash"), (Files { { "VXRoad/a.dat", "new content" } }))
            << "read-only: " << read_only;
    }
}

TEST_F(SafeCopy, AReadOnlyFileIsReplacedAgainAndAgainWithoutLeavingItsOldCopy)
{
    m_device.WriteFile("ResidentFlash/VXRoad/a.dat", "old");
    m_device.SetReadOnly("ResidentFlash/VXRoad/a.dat", true);
    m_device.SetReadOnly("kaTrip/VXRoad/a.dat", true);
    // The second round matters because the copy passes the source's read-only attribute on, so
    // both a.dat and the .old made from it are read-only again.
    for (int copy = 1; copy <= 2; ++copy) {
        EXPECT_TRUE(SafeCopyFile(u"\\kaTrip\\VXRoad\\a.dat", u"\\ResidentFlash\\VXRoad\\a.dat")) << "copy " << copy;
        EXPECT_EQ(m_device.Files("ResidentFlash"), (Files { { "VXRoad/a.dat", "new content" } })) << "copy " << copy;
    }
    EXPECT_EQ(m_device.DebugLog(), "");
}

TEST_F(SafeCopy, ACopyIntoAMissingFolderFailsAndChangesNothing)
{
    EXPECT_FALSE(SafeCopyFile(u"\\kaTrip\\VXRoad\\a.dat", u"\\ResidentFlash\\VXRoad\\NoFolder\\a.dat"));
    // The missing destination leads to the copy-new path; 3 is the system's path-not-found code.
    EXPECT_EQ(m_device.DebugLog(), "\r\nError on 'CopyFile' in 'SafeCopyFile_CopyNew'. LastErrorCode[3]");
    EXPECT_EQ(m_device.Files("ResidentFlash"), Files {});
}

TEST_F(SafeCopy, AnUnreadableSourceGivesTheOldContentBack)
{
    m_device.WriteFile("ResidentFlash/VXRoad/a.dat", "old");
    // A folder cannot be copied as a file.
    m_device.MakeFolder("kaTrip/VXRoad/folder");
    // By the time the copy fails, a.dat is already renamed to .old. Renaming it back succeeds, so
    // the log has the recovery line without an error code, and the result is still false.
    EXPECT_FALSE(SafeCopyFile(u"\\kaTrip\\VXRoad\\folder", u"\\ResidentFlash\\VXRoad\\a.dat"));
    EXPECT_EQ(m_device.DebugLog(), "\r\nRecover old file on 'MoveFile in SafeCopyFile_Updated for Restore.'");
    EXPECT_EQ(m_device.Files("ResidentFlash"), (Files { { "VXRoad/a.dat", "old" } }));
}

// Each step of both safe copies fails once; the table gives what flash
// holds afterwards and the line that reports it.
TEST_F(SafeCopy, EveryFailedStepLeavesWhatTheOutcomeTableSays)
{
    struct Case {
        const char* what;
        bool existing;
        std::uint64_t failing_operation;
        Files flash;
        std::string log;
    };
    // Replacing: 1 renames a.dat to a.dat.old, 2 copies, 3 deletes the .old. When 2 fails, the
    // rename back succeeds, as the fault strikes once. When 3 fails, both files stay and the
    // result is false although a.dat is new. Creating: 1 copies to a.dat.new, 2 renames it; when 2
    // fails, the content stays under .new alone.
    const Case cases[] = {
        { "updated: rename to .old", true, 1, { { "VXRoad/a.dat", "old" } },
            "\r\nError on 'MoveFile in SafeCopyFile_Updated'. LastErrorCode[29]" },
        { "updated: copy, restored", true, 2, { { "VXRoad/a.dat", "old" } },
            "\r\nRecover old file on 'MoveFile in SafeCopyFile_Updated for Restore.'" },
        { "updated: delete .old", true, 3, { { "VXRoad/a.dat", "new content" }, { "VXRoad/a.dat.old", "old" } },
            "\r\nError on 'DeleteFile' in 'SafeCopyFile_Updated'. LastErrorCode[29]" },
        { "new: copy to .new", false, 1, {}, "\r\nError on 'CopyFile' in 'SafeCopyFile_CopyNew'. LastErrorCode[29]" },
        { "new: rename of .new", false, 2, { { "VXRoad/a.dat.new", "new content" } },
            "\r\nError on 'MoveFile in SafeCopyFile_CopyNew'. LastErrorCode[29]" },
    };
    for (const Case& c : cases) {
        NavigationDevice device;
        device.WriteFile("kaTrip/VXRoad/a.dat", "new content");
        device.MakeFolder("ResidentFlash/VXRoad");
        if (c.existing)
            device.WriteFile("ResidentFlash/VXRoad/a.dat", "old");
        ce::FileFaults::FailOperation(c.failing_operation);
        EXPECT_FALSE(SafeCopyFile(u"\\kaTrip\\VXRoad\\a.dat", u"\\ResidentFlash\\VXRoad\\a.dat")) << c.what;
        ce::FileFaults::Reset();
        EXPECT_EQ(device.Files("ResidentFlash"), c.flash) << c.what;
        EXPECT_EQ(device.DebugLog(), c.log) << c.what;
    }
}

TEST_F(SafeCopy, BothRestoreAndCopyFailingLeavesTheOldContentUnderOld)
{
    m_device.WriteFile("ResidentFlash/VXRoad/a.dat", "old");
    m_device.MakeFolder("kaTrip/VXRoad/folder");
    // The rename to .old is operation 1. The copy of a folder fails without taking a number, so
    // the rename back is operation 2 here, where the table has the copy.
    ce::FileFaults::FailOperation(2); // the restoring rename; the copy of a folder fails by itself
    EXPECT_FALSE(SafeCopyFile(u"\\kaTrip\\VXRoad\\folder", u"\\ResidentFlash\\VXRoad\\a.dat"));
    EXPECT_EQ(m_device.DebugLog(), "\r\nError on 'MoveFile in SafeCopyFile_Updated for Restore.'. LastErrorCode[29]");
    EXPECT_EQ(m_device.Files("ResidentFlash"), (Files { { "VXRoad/a.dat.old", "old" } }));
}

TEST_F(SafeCopy, MissingArgumentsAndOverlongDestinationsDoNothing)
{
    // Null arguments fail without a log line; an overlong destination fails with one.
    EXPECT_FALSE(SafeCopyFile(nullptr, u"\\ResidentFlash\\VXRoad\\a.dat"));
    EXPECT_FALSE(SafeCopyFile_Updated(u"\\kaTrip\\VXRoad\\a.dat", nullptr));
    EXPECT_FALSE(SafeCopyFile_CopyNew(nullptr, nullptr));
    EXPECT_EQ(m_device.DebugLog(), "");

    // The folder part is 22 characters long, so 233 x's give 255 in all. The file is missing, so
    // the copy works under the name with .new, 259 characters, which must fit too.
    ce::WString longest = u"\\ResidentFlash\\VXRoad\\" + ce::WString(kSafeCopyDestinationLimit - 22, u'x');
    ASSERT_EQ(longest.size(), kSafeCopyDestinationLimit);
    EXPECT_TRUE(SafeCopyFile(u"\\kaTrip\\VXRoad\\a.dat", longest.c_str())) << "255 characters still fit";
    ce::WString too_long = longest + u"y";
    EXPECT_FALSE(SafeCopyFile(u"\\kaTrip\\VXRoad\\a.dat", too_long.c_str()));
    EXPECT_EQ(m_device.LogCount("The path is too long"), 1);
}

// x.dat carries the state from call to call: the copy with false creates it, the one with true
// refuses to overwrite it, and the delete removes it. A false result covers both a missing file
// and a refusal.
TEST_F(SafeCopy, PresentOnlyHelpersActOnlyOnExistingFiles)
{
    EXPECT_FALSE(DeleteIfPresent(u"\\ResidentFlash\\VXRoad\\none.dat"));
    EXPECT_FALSE(CopyIfPresent(u"\\kaTrip\\none.dat", u"\\ResidentFlash\\VXRoad\\x.dat", false));
    EXPECT_FALSE(m_device.Exists("ResidentFlash/VXRoad/x.dat"));
    EXPECT_TRUE(CopyIfPresent(u"\\kaTrip\\VXRoad\\a.dat", u"\\ResidentFlash\\VXRoad\\x.dat", false));
    EXPECT_FALSE(CopyIfPresent(u"\\kaTrip\\VXRoad\\a.dat", u"\\ResidentFlash\\VXRoad\\x.dat", true));
    EXPECT_TRUE(DeleteIfPresent(u"\\ResidentFlash\\VXRoad\\x.dat"));
    EXPECT_FALSE(m_device.Exists("ResidentFlash/VXRoad/x.dat"));
}

}

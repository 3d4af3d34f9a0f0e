#include "datacache/TreeOperations.h"
#include "NavigationDevice.h"

#include <gtest/gtest.h>

namespace {

using namespace launcher::datacache;

using Files = std::map<std::string, std::string>;

class TreeOperations : public ::testing::Test {
protected:
    NavigationDevice m_device;
};

TEST_F(TreeOperations, XCopyCreatesTheDestinationAndCopiesTheWholeTree)
{
    m_device.WriteFile("src/a.dat", "new a");
    m_device.WriteFile("src/sub/b.dat", "b");
    m_device.WriteFile("src/.dotfile", "dot");
    m_device.WriteFile("src/.svn/skipped.dat", "x");
    m_device.MakeFolder("src/empty");

    // Starts as the opposite of the expected value, so the check proves that XCopy wrote it.
    bool every_copy = false;
    EXPECT_TRUE(XCopy(u"\\src", u"\\dst", &every_copy));
    EXPECT_TRUE(every_copy);
    // The dot rule is for folders only: .dotfile is copied, .svn is not. Files lists no folders,
    // so the empty one needs a check of its own.
    EXPECT_EQ(m_device.Files("dst"), (Files { { ".dotfile", "dot" }, { "a.dat", "new a" }, { "sub/b.dat", "b" } }));
    EXPECT_TRUE(m_device.Exists("dst/empty"));
    EXPECT_FALSE(m_device.Exists("dst/.svn"));
}

TEST_F(TreeOperations, XCopyOverwritesButNeverDeletes)
{
    m_device.WriteFile("src/a.dat", "new");
    m_device.WriteFile("dst/a.dat", "old");
    m_device.WriteFile("dst/extra.dat", "extra");
    // Paths match the stored names without regard to case, and the last argument may be left out.
    EXPECT_TRUE(XCopy(u"\\SRC", u"\\Dst"));
    EXPECT_EQ(m_device.Files("dst"), (Files { { "a.dat", "new" }, { "extra.dat", "extra" } }));
}

TEST_F(TreeOperations, XCopyOfAnEmptyOrMissingSourceReturnsFalse)
{
    m_device.MakeFolder("empty");
    bool every_copy = false;
    EXPECT_FALSE(XCopy(u"\\empty", u"\\dst", &every_copy));
    EXPECT_TRUE(every_copy) << "nothing was there to copy";
    EXPECT_TRUE(m_device.Exists("dst")) << "the destination is created all the same";

    EXPECT_FALSE(XCopy(u"\\missing", u"\\dst2", &every_copy));
    EXPECT_TRUE(m_device.Exists("dst2"));
}

TEST_F(TreeOperations, XCopyGoesOnAfterAFailedCopyAndSaysSo)
{
    m_device.WriteFile("src/a.dat", "new a");
    m_device.WriteFile("src/b.dat", "new b");
    m_device.WriteFile("dst/a.dat", "locked");
    m_device.SetReadOnly("dst/a.dat", true);
    bool every_copy = true;
    EXPECT_TRUE(XCopy(u"\\src", u"\\dst", &every_copy));
    EXPECT_FALSE(every_copy);
    EXPECT_EQ(m_device.Files("dst"), (Files { { "a.dat", "locked" }, { "b.dat", "new b" } }));
}

TEST_F(TreeOperations, XCopyOfALargeTreeCopiesEveryFileDespiteAFailure)
{
    Files expected;
    for (int i = 0; i < 120; ++i) {
        std::string name = "Map" + std::to_string(i % 3) + "/tile" + std::to_string(i) + ".dat";
        m_device.WriteFile("src/" + name, "tile " + std::to_string(i));
        expected[name] = "tile " + std::to_string(i);
    }
    m_device.WriteFile("dst/Map1/tile7.dat", "locked");
    m_device.SetReadOnly("dst/Map1/tile7.dat", true);
    // 7 % 3 is 1, so tile7 belongs to Map1. The failed copy leaves the locked content there, while
    // the other 119 files must arrive.
    expected["Map1/tile7.dat"] = "locked";

    bool every_copy = true;
    EXPECT_TRUE(XCopy(u"\\src", u"\\dst", &every_copy));
    EXPECT_FALSE(every_copy);
    EXPECT_EQ(m_device.Files("dst"), expected);
}

TEST_F(TreeOperations, XCopyCopiesEveryFileOfATreeWithFilesBesideItsFolders)
{
    // The copying threads keep to a folder each: the files found before and
    // after a subfolder of the same folder, a folder of one file and the
    // folder the walk meets last must all be copied.
    Files expected;
    for (int i = 0; i < 300; ++i) {
        std::string folder = i % 5 == 0 ? "" : "L" + std::to_string(i % 7) + (i % 3 == 0 ? "/Deep" : "") + "/";
        std::string name = folder + "f" + std::to_string(i) + ".dat";
        m_device.WriteFile("src/" + name, "file " + std::to_string(i));
        expected[name] = "file " + std::to_string(i);
    }
    m_device.WriteFile("src/Single/only.dat", "only");
    expected["Single/only.dat"] = "only";

    bool every_copy = false;
    EXPECT_TRUE(XCopy(u"\\src", u"\\dst", &every_copy));
    EXPECT_TRUE(every_copy);
    EXPECT_EQ(m_device.Files("dst"), expected);
}

TEST_F(TreeOperations, RemoveTreeRemovesEmptySubfoldersAndTheTop)
{
    m_device.WriteFile("top/a.dat", "a");
    m_device.WriteFile("top/sub/deep/b.dat", "b");
    m_device.MakeFolder("top/empty");
    EXPECT_TRUE(RemoveTree(u"\\top"));
    EXPECT_FALSE(m_device.Exists("top"));
}

TEST_F(TreeOperations, RemoveTreeOfAnEmptyFolderLeavesIt)
{
    m_device.MakeFolder("empty");
    // An empty top folder stays, though an empty folder inside a tree is removed with it, as
    // top/empty is in the test above.
    EXPECT_FALSE(RemoveTree(u"\\empty"));
    EXPECT_TRUE(m_device.Exists("empty"));
}

TEST_F(TreeOperations, RemoveTreeKeepsWhatCannotBeDeletedAndGoesOn)
{
    m_device.WriteFile("top/keep.dat", "k");
    m_device.SetReadOnly("top/keep.dat", true);
    m_device.WriteFile("top/sub/gone.dat", "g");
    m_device.WriteFile("top/.hidden/kept.dat", "h");
    EXPECT_TRUE(RemoveTree(u"\\top"));
    // keep.dat is read-only and .hidden is not entered, so both stay and top with them;
    // sub/gone.dat goes all the same, and the result is true.
    EXPECT_EQ(m_device.Files("top"), (Files { { ".hidden/kept.dat", "h" }, { "keep.dat", "k" } }));
}

TEST_F(TreeOperations, DeleteMatchingFilesComparesInLowerCaseAnywhereInTheName)
{
    m_device.WriteFile("Flash/VXRoad/ROUTE.OLD", "1");
    m_device.WriteFile("Flash/VXRoad/Map/x.old.dat", "2");
    m_device.WriteFile("Flash/VXRoad/old.dat", "3");
    m_device.WriteFile("Flash/VXRoad/map.new", "4");
    m_device.WriteFile("Flash/VXRoad/.cache/a.old", "5");

    // The text and the names are both compared in lower case: .OLD matches ROUTE.OLD and the
    // middle of x.old.dat, but not old.dat, which lacks the dot.
    DeleteMatchingFiles(u"\\Flash\\VXRoad", u".OLD");

    EXPECT_EQ(
        m_device.Files("Flash/VXRoad"), (Files { { ".cache/a.old", "5" }, { "map.new", "4" }, { "old.dat", "3" } }));
    EXPECT_EQ(m_device.LogCount("\r\nDelete a file [\\Flash\\VXRoad\\ROUTE.OLD] - Result [TRUE]"), 1)
        << "the stored case";
    EXPECT_EQ(m_device.LogCount("\r\nDelete a file [\\Flash\\VXRoad\\Map\\x.old.dat] - Result [TRUE]"), 1);
    EXPECT_EQ(m_device.LogCount("Delete a file"), 2);
}

TEST_F(TreeOperations, DeleteMatchingFilesLogsFailuresAndNothingWithoutMatches)
{
    m_device.WriteFile("Flash/a.dat.new", "1");
    m_device.SetReadOnly("Flash/a.dat.new", true);
    DeleteMatchingFiles(u"\\Flash", u".new");
    EXPECT_EQ(m_device.DebugLog(), "\r\nDelete a file [\\Flash\\a.dat.new] - Result [FALSE]");

    // Cleared so that the last check sees only the two calls without matches, one of them on a
    // missing folder.
    m_device.ClearLog();
    DeleteMatchingFiles(u"\\Flash", u".old");
    DeleteMatchingFiles(u"\\Missing", u".old");
    EXPECT_EQ(m_device.DebugLog(), "");
}

TEST_F(TreeOperations, DeleteMatchingFilesRefusesATextLongerThanItsBuffer)
{
    m_device.WriteFile("Flash/a.old", "1");
    DeleteMatchingFiles(u"\\Flash", ce::WString(257, u'a').c_str());
    EXPECT_TRUE(m_device.Exists("Flash/a.old"));
}

}

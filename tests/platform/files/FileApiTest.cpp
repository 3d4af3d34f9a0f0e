/*
 * Checks the CE file calls against a temporary host folder that serves as the root of the device.
 * A test prepares files on the host side through TempDevice or through the calls themselves, then
 * compares the result, the last error and what the host folder holds afterwards. PutFile and
 * GetFile wrap the usual open, transfer and close, and keep failures visible as false or
 * "<missing>". The tests of failed and cut copies arm FileFaults, which is static state: after a
 * power loss it has to be reset before the calls work again.
 */
#include "platform/files/FileApi.h"
#include "platform/files/FileFaults.h"
#include "support/TempDevice.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

using testing_support::TempDevice;

// Writes a whole file through the file API.
bool PutFile(LPCWSTR path, const std::string& bytes, DWORD disposition = CREATE_ALWAYS)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Nothing is called after the failed open, so the caller can still read its error with
    // GetLastError.
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // A short write counts as a failure too.
    return ok && written == bytes.size();
}

// Returns "<missing>" for a file that cannot be opened for whatever reason, which keeps it apart
// from an empty file, returned as "".
std::string GetFile(LPCWSTR path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    // Cuts the buffer to what was really read, so a failed or short read does not pass as zero
    // bytes of content.
    bytes.resize(read);
    return bytes;
}

// GoogleTest builds a new fixture object for each test, so each starts with a device folder of its
// own.
class FileApi : public ::testing::Test {
protected:
    TempDevice m_device;
};

// The rule behind most rows: when only the last name is missing the code is ERROR_FILE_NOT_FOUND,
// and when a folder on the way is missing it is ERROR_PATH_NOT_FOUND. The long path has 301
// characters with its backslash, above the 260 of MAX_PATH.
TEST_F(FileApi, MissingFileAndMissingFolderGiveDifferentCodes)
{
    m_device.WriteFile("ResidentFlash/a.dat", "a");
    // A call returns true on success, so each row expects false together with its error code.
    struct Case {
        const char* what;
        std::function<bool()> call;
        DWORD error;
    };
    const Case cases[] = {
        { "attributes of a missing file",
            [] { return GetFileAttributesW(u"\\ResidentFlash\\none.dat") != INVALID_FILE_ATTRIBUTES; },
            ERROR_FILE_NOT_FOUND },
        { "attributes below a missing folder",
            [] { return GetFileAttributesW(u"\\NoFolder\\none.dat") != INVALID_FILE_ATTRIBUTES; },
            ERROR_PATH_NOT_FOUND },
        { "open a missing file",
            [] {
                return CreateFileW(u"\\ResidentFlash\\none.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                    != INVALID_HANDLE_VALUE;
            },
            ERROR_FILE_NOT_FOUND },
        { "create below a missing folder", [] { return PutFile(u"\\NoFolder\\new.dat", "x"); }, ERROR_PATH_NOT_FOUND },
        { "delete a missing file", [] { return DeleteFileW(u"\\ResidentFlash\\none.dat") != FALSE; },
            ERROR_FILE_NOT_FOUND },
        { "delete below a missing folder", [] { return DeleteFileW(u"\\NoFolder\\none.dat") != FALSE; },
            ERROR_PATH_NOT_FOUND },
        { "folder below a missing folder", [] { return CreateDirectoryW(u"\\NoFolder\\Sub", nullptr) != FALSE; },
            ERROR_PATH_NOT_FOUND },
        { "folder that exists", [] { return CreateDirectoryW(u"\\ResidentFlash", nullptr) != FALSE; },
            ERROR_ALREADY_EXISTS },
        { "remove a missing folder", [] { return RemoveDirectoryW(u"\\ResidentFlash\\Gone") != FALSE; },
            ERROR_FILE_NOT_FOUND },
        { "copy a missing file",
            [] { return CopyFileW(u"\\ResidentFlash\\none", u"\\ResidentFlash\\b", FALSE) != FALSE; },
            ERROR_FILE_NOT_FOUND },
        { "copy into a missing folder",
            [] { return CopyFileW(u"\\ResidentFlash\\a.dat", u"\\NoFolder\\b", FALSE) != FALSE; },
            ERROR_PATH_NOT_FOUND },
        { "copy a folder", [] { return CopyFileW(u"\\ResidentFlash", u"\\b", FALSE) != FALSE; }, ERROR_ACCESS_DENIED },
        { "a path longer than MAX_PATH", [] { return PutFile((u"\\" + ce::WString(300, u'a')).c_str(), "x"); },
            ERROR_FILENAME_EXCED_RANGE },
        { "a name with a forbidden character", [] { return PutFile(u"\\a|b", "x"); }, ERROR_INVALID_NAME },
    };
    for (const Case& c : cases) {
        // Clears the code of the row before, which would otherwise satisfy a call that fails
        // without setting one.
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

// The last error also tells something after a success: ERROR_ALREADY_EXISTS when OPEN_ALWAYS or
// CREATE_ALWAYS met an existing file. CREATE_NEW fails in that case, and with a different code,
// ERROR_FILE_EXISTS.
TEST_F(FileApi, CreationDispositionsReportWhatExisted)
{
    ASSERT_TRUE(PutFile(u"\\a.txt", "one"));
    // PutFile has written and closed the file by now, so this holds only while a successful
    // WriteFile and CloseHandle leave the code of CreateFileW alone.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    EXPECT_FALSE(PutFile(u"\\a.txt", "two", CREATE_NEW));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

    HANDLE file = CreateFileW(u"\\a.txt", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(file);
    // OPEN_ALWAYS does not truncate, and nothing was written through the handle, so the first
    // content is still there.
    EXPECT_EQ(GetFile(u"\\a.txt"), "one");

    ASSERT_TRUE(PutFile(u"\\a.txt", "three", CREATE_ALWAYS));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFile(u"\\a.txt"), "three");
}

// A refused move must leave both files as they were, which is why source and destination are both
// read back.
TEST_F(FileApi, MoveNeverReplacesAnExistingFile)
{
    m_device.WriteFile("Flash/a.dat", "old");
    m_device.WriteFile("Flash/a.dat.new", "new");

    EXPECT_FALSE(MoveFileW(u"\\Flash\\a.dat.new", u"\\Flash\\a.dat"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(m_device.ReadFile("Flash/a.dat"), "old");
    EXPECT_EQ(m_device.ReadFile("Flash/a.dat.new"), "new");

    // Without replacement a swap takes two moves, the old file away first and then the new one in.
    // Between them no file has the name a.dat.
    ASSERT_TRUE(MoveFileW(u"\\Flash\\a.dat", u"\\Flash\\a.dat.old"));
    ASSERT_TRUE(MoveFileW(u"\\Flash\\a.dat.new", u"\\Flash\\a.dat"));
    EXPECT_EQ(m_device.ReadFile("Flash/a.dat"), "new");
    EXPECT_EQ(m_device.ReadFile("Flash/a.dat.old"), "old");
}

TEST_F(FileApi, MoveWithReplaceSwapsInOneStepButNotOverReadOnly)
{
    m_device.WriteFile("a.ini", "old");
    m_device.WriteFile("a.ini.tmp", "new");
    // With MOVEFILE_REPLACE_EXISTING a single call does it, and the temporary name is gone
    // afterwards.
    ASSERT_TRUE(MoveFileExW(u"\\a.ini.tmp", u"\\a.ini", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(m_device.ReadFile("a.ini"), "new");
    EXPECT_FALSE(m_device.Exists("a.ini.tmp"));

    m_device.WriteFile("b.ini.tmp", "newer");
    m_device.WriteFile("b.ini", "kept");
    m_device.SetReadOnly("b.ini", true);
    // The flag lifts the ban on existing files, not the protection of a read-only one.
    EXPECT_FALSE(MoveFileExW(u"\\b.ini.tmp", u"\\b.ini", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(m_device.ReadFile("b.ini"), "kept");
}

// The host does not hold root back by mode bits, so the file calls have to check the attribute
// themselves; otherwise this test would fail when run as root.
TEST_F(FileApi, ReadOnlyFilesRefuseChangesEvenToRoot)
{
    m_device.WriteFile("ro.txt", "keep");
    m_device.SetReadOnly("ro.txt", true);
    m_device.WriteFile("src.txt", "other");

    EXPECT_EQ(GetFileAttributesW(u"\\ro.txt") & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(CreateFileW(u"\\ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(PutFile(u"\\ro.txt", "x", CREATE_ALWAYS));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // On a POSIX host, deleting depends on the rights of the folder and not of the file, so this
    // refusal does not come from the host either.
    EXPECT_FALSE(DeleteFileW(u"\\ro.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CopyFileW(u"\\src.txt", u"\\ro.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(m_device.ReadFile("ro.txt"), "keep");

    // Reading is fine, and clearing the attribute allows the change.
    EXPECT_EQ(GetFile(u"\\ro.txt"), "keep");
    // FILE_ATTRIBUTE_NORMAL stands for no other attribute, so setting it takes read-only away.
    ASSERT_TRUE(SetFileAttributesW(u"\\ro.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(u"\\ro.txt"));
}

// Lookups ignore case in every part of a path, while stored names keep the case they were created
// with. The host may tell case apart, so a lookup that misses an existing file would create a
// second one beside it.
TEST_F(FileApi, NamesAreFoundWithoutRegardToCaseAndKeepTheirCase)
{
    m_device.WriteFile("ResidentFlash/VXRoad/Map.dat", "map");

    EXPECT_EQ(GetFile(u"\\Residentflash\\vxroad\\MAP.DAT"), "map");
    EXPECT_EQ(GetFile(u"RESIDENTFLASH/VXRoad/map.dat"), "map") << "no leading backslash, slashes as separators";

    ASSERT_TRUE(PutFile(u"\\residentflash\\VXROAD\\New.Txt", "n"));
    EXPECT_TRUE(m_device.Exists("ResidentFlash/VXRoad/New.Txt"))
        << "created in the existing folders, in the given case";

    // CREATE_ALWAYS finds New.Txt under the other spelling and rewrites it; the stored name stays
    // New.Txt.
    ASSERT_TRUE(PutFile(u"\\ResidentFlash\\VXRoad\\NEW.TXT", "m"));
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/VXRoad/New.Txt"), "m") << "the existing file is replaced, not doubled";
    EXPECT_FALSE(m_device.Exists("ResidentFlash/VXRoad/NEW.TXT"));

    // The destination, looked up without regard to case, is the source itself. It must not count
    // as an existing file, or the move would fail with ERROR_ALREADY_EXISTS.
    ASSERT_TRUE(MoveFileW(u"\\ResidentFlash\\VXRoad\\new.txt", u"\\ResidentFlash\\VXRoad\\NEW.txt"));
    EXPECT_TRUE(m_device.Exists("ResidentFlash/VXRoad/NEW.txt")) << "a rename may change only the case";
}

// Needs a host file system that tells case apart, since both files stand in one folder.
TEST_F(FileApi, InAFolderFoundWithoutRegardToCaseTheNameAsGivenComesFirst)
{
    m_device.WriteFile("Flash/Map/a.dat", "lower");
    m_device.WriteFile("Flash/Map/A.DAT", "upper");
    // The folder is spelt otherwise than stored; of two files that differ
    // only in case, the one named exactly is taken, as in a folder that is
    // named exactly.
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass asks again after all three paths have been looked up, so an answer
        // remembered from an earlier lookup has to make the same choice.
        EXPECT_EQ(GetFile(u"\\flash\\map\\A.DAT"), "upper") << "pass " << pass;
        EXPECT_EQ(GetFile(u"\\flash\\map\\a.dat"), "lower") << "pass " << pass;
        EXPECT_EQ(GetFile(u"\\Flash\\Map\\A.DAT"), "upper") << "pass " << pass;
    }
}

// Two lookups come first, so that the folder has been found under its other spelling before the
// host changes it. The lookup after the change must follow what is on the disk then, not what was
// found before.
TEST_F(FileApi, AFolderFoundWithoutRegardToCaseIsLookedForAgainWhenTheHostChangesIt)
{
    struct Case {
        const char* change;
        std::function<void(const TempDevice&)> make;
        const char* reached; // what "\flash\map\a.dat" then holds
        DWORD error;         // the error of a lookup that finds nothing
    };
    const Case cases[] = {
        { "another folder takes its place",
            [](const TempDevice& device) {
                // The old folder lives on under another name, so a lookup that still held on to it
                // would read "first" instead of "second".
                std::filesystem::rename(device.Host("Flash"), device.Host("Gone"));
                device.WriteFile("FLASH/MAP/a.dat", "second");
            },
            "second", ERROR_SUCCESS },
        { "the folder as named appears beside it",
            [](const TempDevice& device) { device.WriteFile("flash/map/a.dat", "exact"); }, "exact", ERROR_SUCCESS },
        { "the folder is removed and made again",
            [](const TempDevice& device) {
                std::filesystem::remove_all(device.Host("Flash/Map"));
                device.WriteFile("Flash/Map/a.dat", "again");
            },
            "again", ERROR_SUCCESS },
        { "the folder is gone", [](const TempDevice& device) { std::filesystem::remove_all(device.Host("Flash")); },
            "<missing>", ERROR_PATH_NOT_FOUND },
        { "a file takes the folder's place",
            [](const TempDevice& device) {
                // The path then has a file where a folder is needed, which counts as a missing
                // path and not as a missing file.
                std::filesystem::remove_all(device.Host("Flash/Map"));
                device.WriteFile("Flash/Map", "a file");
            },
            "<missing>", ERROR_PATH_NOT_FOUND },
    };
    for (const Case& c : cases) {
        // Each row gets a fresh device, made while the m_device of the fixture still exists; the
        // file calls have to work on the newer one.
        TempDevice device;
        device.WriteFile("Flash/Map/a.dat", "first");
        device.WriteFile("Flash/Map/b.dat", "b");
        EXPECT_EQ(GetFile(u"\\flash\\map\\a.dat"), "first") << c.change;
        EXPECT_EQ(GetFile(u"\\flash\\map\\b.dat"), "b") << c.change;
        c.make(device);
        EXPECT_EQ(GetFile(u"\\flash\\map\\a.dat"), c.reached) << c.change;
        // GetFile gives "<missing>" for any failure, so the error code is asked for with a
        // separate lookup.
        if (c.error != ERROR_SUCCESS) {
            EXPECT_EQ(GetFileAttributesW(u"\\flash\\map\\a.dat"), INVALID_FILE_ATTRIBUTES) << c.change;
            EXPECT_EQ(GetLastError(), c.error) << c.change;
        }
    }
}

// A folder found without regard to case on the way to one file serves the
// lookups of files in the folders below it, as long as it stands where it
// was found and no folder stands at the name as given.
TEST_F(FileApi, AFolderFoundOnTheWayServesTheLookupsBelowItUntilTheHostChangesIt)
{
    struct Case {
        const char* change;
        std::function<void(const TempDevice&)> make;
        const char* reached; // what "\flash\img\b.bmp" then holds
    };
    // The first row is the baseline without a change. In the third, flash is named exactly and
    // wins over Flash, yet img below it must still be found as IMG.
    const Case cases[] = {
        { "nothing changes", [](const TempDevice&) {}, "b" },
        { "another folder takes its place",
            [](const TempDevice& device) {
                std::filesystem::rename(device.Host("Flash"), device.Host("Gone"));
                device.WriteFile("FLASH/IMG/b.bmp", "second");
            },
            "second" },
        { "the folder as named appears beside it, holding the rest otherwise spelt",
            [](const TempDevice& device) { device.WriteFile("flash/IMG/b.bmp", "exact"); }, "exact" },
        { "the folder is gone", [](const TempDevice& device) { std::filesystem::remove_all(device.Host("Flash")); },
            "<missing>" },
    };
    for (const Case& c : cases) {
        TempDevice device;
        device.WriteFile("Flash/Map/a.dat", "a");
        device.WriteFile("Flash/Img/b.bmp", "b");
        // This lookup finds Flash on its way to the map folder. The img folder has not been asked
        // for yet, so Flash is the part of the path that both lookups share.
        EXPECT_EQ(GetFile(u"\\flash\\map\\a.dat"), "a") << c.change;
        c.make(device);
        EXPECT_EQ(GetFile(u"\\flash\\img\\b.bmp"), c.reached) << c.change;
    }
}

// Goes both ways: a name that was missing must be found once the host creates it, and one that was
// found must be missing once the host removes it. The name asked for differs in case from the
// stored one, so the exact name alone does not answer it.
TEST_F(FileApi, HostChangesAreSeenRightAfterALookup)
{
    m_device.MakeFolder("Data");
    EXPECT_EQ(GetFileAttributesW(u"\\Data\\FILE.DAT"), INVALID_FILE_ATTRIBUTES);
    m_device.WriteFile("Data/file.dat", "x");
    EXPECT_NE(GetFileAttributesW(u"\\Data\\FILE.DAT"), INVALID_FILE_ATTRIBUTES);
    std::filesystem::remove(m_device.Host("Data/file.dat"));
    EXPECT_EQ(GetFileAttributesW(u"\\Data\\FILE.DAT"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileApi, PathsStayBelowTheDeviceRoot)
{
    // A ".." at the root stays at the root, so the file lands in the device folder as escape.txt
    // and not two levels above it.
    ASSERT_TRUE(PutFile(u"\\..\\..\\escape.txt", "x"));
    EXPECT_TRUE(m_device.Exists("escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_device.root().parent_path() / "escape.txt"));

    // The host state folder is not part of the CE name space.
    m_device.WriteFile(".device/registry", "secret");
    EXPECT_EQ(GetFileAttributesW(u"\\.device\\registry"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(PutFile(u"\\.device\\x", "x"));
    // Another letter case must not open a way around the rule.
    EXPECT_FALSE(CreateDirectoryW(u"\\.Device", nullptr));
}

// The source has 3,145,745 bytes, an odd number, so a copy in blocks of even size ends with a
// partial one.
TEST_F(FileApi, CopyKeepsTheLastWriteTimeAndHonoursFailIfExists)
{
    m_device.WriteFile("src.dat", std::string(3 * 1024 * 1024 + 17, 'q'));
    // The second entry is the time of the last write. Its half second shows whether the copy keeps
    // fractions or only whole seconds.
    timespec old_time[2] { { 1'500'000'000, 0 }, { 1'500'000'000, 500'000'000 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, m_device.Host("src.dat").c_str(), old_time, 0), 0);

    ASSERT_TRUE(CopyFileW(u"\\src.dat", u"\\dst.dat", TRUE));
    EXPECT_EQ(m_device.ReadFile("dst.dat"), m_device.ReadFile("src.dat"));

    WIN32_FIND_DATAW source {};
    WIN32_FIND_DATAW copy {};
    // The search serves just to fill the find data, so its handle is closed at once.
    FindClose(FindFirstFileW(u"\\src.dat", &source));
    FindClose(FindFirstFileW(u"\\dst.dat", &copy));
    EXPECT_EQ(ce::FileTimeValue(copy.ftLastWriteTime), ce::FileTimeValue(source.ftLastWriteTime));
    EXPECT_EQ(copy.nFileSizeLow, source.nFileSizeLow);

    EXPECT_FALSE(CopyFileW(u"\\src.dat", u"\\dst.dat", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

    m_device.WriteFile("small.dat", "small");
    // Five bytes replace more than three million, so any tail left from the old content would
    // show.
    ASSERT_TRUE(CopyFileW(u"\\small.dat", u"\\dst.dat", FALSE));
    EXPECT_EQ(m_device.ReadFile("dst.dat"), "small");
}

// A mode without write bits, such as 0444 or 0555, shows as the read-only attribute. The modes are
// compared exactly, so the umask of the process must not take bits from the copy.
TEST_F(FileApi, CopyKeepsTheReadOnlyAttributeAndTheHostModeBits)
{
    struct Case {
        mode_t mode;
        bool read_only;
    };
    const Case cases[] = {
        { 0644, false },
        { 0444, true },
        // Programs copied from the SD card must still run on the host.
        { 0755, false },
        { 0555, true },
        { 0700, false },
    };
    for (const Case& c : cases) {
        m_device.WriteFile("source.dat", "r");
        ASSERT_EQ(::chmod(m_device.Host("source.dat").c_str(), c.mode), 0);
        ASSERT_TRUE(CopyFileW(u"\\source.dat", u"\\copy.dat", FALSE)) << std::oct << c.mode;
        struct stat info {};
        ASSERT_EQ(::stat(m_device.Host("copy.dat").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.mode) << std::oct << c.mode;
        EXPECT_EQ((GetFileAttributesW(u"\\copy.dat") & FILE_ATTRIBUTE_READONLY) != 0, c.read_only)
            << std::oct << c.mode;
        // Both files become writable again for the next round: the host writes source.dat anew,
        // and CopyFileW refuses a read-only destination.
        ASSERT_EQ(::chmod(m_device.Host("copy.dat").c_str(), 0644), 0);
        ASSERT_EQ(::chmod(m_device.Host("source.dat").c_str(), 0644), 0);
    }
}

// Each wrong kind of target has its own code: a folder that is not empty, a file given to
// RemoveDirectoryW, and a folder given to DeleteFileW.
TEST_F(FileApi, FoldersMustBeEmptyToGoAndFilesAreNotFolders)
{
    m_device.WriteFile("Full/a.dat", "a");
    EXPECT_FALSE(RemoveDirectoryW(u"\\Full"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(RemoveDirectoryW(u"\\Full\\a.dat"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(DeleteFileW(u"\\Full"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Compared as a whole and not by mask, so a folder, the root included, must show no other
    // attribute.
    EXPECT_EQ(GetFileAttributesW(u"\\Full"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(u"\\"), FILE_ATTRIBUTE_DIRECTORY);
}

// With the number 0 the call picks a number and creates the file, so a second call cannot get the
// same name. The second folder ends in a backslash, which must be accepted as well.
TEST_F(FileApi, TempFileNamesAreNewFilesOfTheCallersOwn)
{
    m_device.MakeFolder("Launcher");
    WCHAR first[MAX_PATH];
    WCHAR second[MAX_PATH];
    UINT first_number = GetTempFileNameW(u"\\Launcher", u"inifile", 0, first);
    UINT second_number = GetTempFileNameW(u"\\Launcher\\", u"inifile", 0, second);
    ASSERT_NE(first_number, 0u);
    ASSERT_NE(second_number, 0u);
    EXPECT_NE(first_number, second_number);
    // Thirteen characters: a backslash, the eight of Launcher, a backslash and the three of ini.
    EXPECT_EQ(ce::WString(first).substr(0, 13), u"\\Launcher\\ini") << "three letters of the prefix";
    EXPECT_EQ(ce::WString(first).substr(ce::WString(first).size() - 4), u".TMP");
    EXPECT_EQ(GetFile(first), "") << "made empty";
    EXPECT_EQ(GetFile(second), "");

    WCHAR composed[MAX_PATH];
    // A number other than 0 is used as given, in upper case hexadecimal, and comes back as the
    // result.
    EXPECT_EQ(GetTempFileNameW(u"\\Launcher", u"x", 0x12AB, composed), 0x12ABu);
    EXPECT_EQ(ce::WString(composed), u"\\Launcher\\x12AB.TMP");
    EXPECT_EQ(GetFileAttributesW(composed), INVALID_FILE_ATTRIBUTES) << "a given number only names a file";

    struct Case {
        const char* what;
        ce::WString folder;
        DWORD error;
    };
    // The long folder has 253 characters. With a backslash, ini, at least one digit and .TMP the
    // name reaches 262, above MAX_PATH. That folder does not exist either, so the length has to be
    // checked before the folder.
    const Case failures[] = {
        { "a missing folder", u"\\NoFolder", ERROR_PATH_NOT_FOUND },
        { "a name longer than a path may be", u"\\" + ce::WString(MAX_PATH - 8, u'a'), ERROR_BUFFER_OVERFLOW },
    };
    for (const Case& c : failures) {
        EXPECT_EQ(GetTempFileNameW(c.folder.c_str(), u"ini", 0, composed), 0u) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST_F(FileApi, HandlesReadWriteSeekAndClose)
{
    HANDLE file = CreateFileW(u"\\h.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    char buffer[8] {};
    ASSERT_TRUE(ReadFile(file, buffer, 8, &done, nullptr));
    // Eight bytes were asked for, but from position 4 only six of the ten are left.
    EXPECT_EQ(done, 6u);
    EXPECT_EQ(std::string(buffer, done), "456789");
    ASSERT_TRUE(ReadFile(file, buffer, 8, &done, nullptr));
    EXPECT_EQ(done, 0u) << "end of file is a successful read of nothing";
    EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_BEGIN), 3u);
    // Cuts the file at the current position, which the seek above put at 3.
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(GetFileSize(file, nullptr), 3u);
    EXPECT_TRUE(CloseHandle(file));

    // A closed handle must be refused by a second close and by a read, each time with
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(file, buffer, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileApi, AFailedOperationHasNoEffectAndTheNextOneWorks)
{
    m_device.WriteFile("a.dat", "content");
    // Armed after the host wrote a.dat, for the first operation from here on. It strikes once: the
    // second copy succeeds without a reset.
    ce::FileFaults::FailOperation(1);
    EXPECT_FALSE(CopyFileW(u"\\a.dat", u"\\b.dat", FALSE));
    EXPECT_FALSE(m_device.Exists("b.dat"));
    EXPECT_TRUE(CopyFileW(u"\\a.dat", u"\\b.dat", FALSE));
    EXPECT_EQ(m_device.ReadFile("b.dat"), "content");
}

TEST_F(FileApi, PowerLossDuringACopyLeavesTheDestinationAsItWas)
{
    m_device.WriteFile("a.dat", "0123456789");
    m_device.WriteFile("Dir/old.dat", "old");
    // The first copy completes and the power goes during the second. Whatever follows fails too,
    // until Reset.
    ce::FileFaults::PowerLossAt(2);
    EXPECT_TRUE(CopyFileW(u"\\a.dat", u"\\Dir\\new.dat", FALSE));
    EXPECT_FALSE(CopyFileW(u"\\a.dat", u"\\Dir\\old.dat", FALSE));
    EXPECT_EQ(m_device.ReadFile("Dir/old.dat"), "old") << "a cut copy never shows under the destination's name";
    EXPECT_FALSE(CopyFileW(u"\\a.dat", u"\\Dir\\other.dat", FALSE));
    EXPECT_FALSE(m_device.Exists("Dir/other.dat"));
    EXPECT_FALSE(DeleteFileW(u"\\a.dat")) << "nothing works after the power went";
    EXPECT_TRUE(m_device.Exists("a.dat"));
    EXPECT_TRUE(ce::FileFaults::PowerLost());

    // The calls must work again before the folder can be listed through them.
    ce::FileFaults::Reset();
    WIN32_FIND_DATAW data {};
    HANDLE search = FindFirstFileW(u"\\Dir\\*.*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::vector<ce::WString> names { data.cFileName };
    while (FindNextFileW(search, &data))
        names.emplace_back(data.cFileName);
    FindClose(search);
    // A search promises no order, so the names are sorted before the comparison. The exact list
    // rules out any extra file that the cut copy might have left.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<ce::WString> { u"new.dat", u"old.dat" })) << "no staging file in sight";
}

TEST_F(FileApi, OnlyACopyThatCreatesAFileOnTheMemoryDiskIsWrittenInPlace)
{
    // The power goes while each copy is under way: what then stands under
    // the destination's name tells whether the copy wrote there or out of
    // sight. Only the memory disk, which the power loss empties anyway, is
    // written in place, and only where no file is replaced: a program may
    // still be reading the old one.
    struct Case {
        const char16_t* destination;
        const char* host;
        const char* before;     // what the destination holds before, or null
        const char* after_loss; // what stands under its name after the loss
    };
    // What counts is the first folder of the path, in any letter case: kaTrip deeper down or as
    // the start of a longer name does not. A copy written in place shows 01234, five of the ten
    // source bytes, while one written out of sight leaves no file or the old one.
    const Case cases[] = {
        { u"\\kaTrip\\VXRoad\\new.dat", "kaTrip/VXRoad/new.dat", nullptr, "01234" },
        { u"\\KATRIP\\VXRoad\\other.dat", "kaTrip/VXRoad/other.dat", nullptr, "01234" },
        { u"\\kaTrip\\top.dat", "kaTrip/top.dat", nullptr, "01234" },
        { u"\\kaTrip\\VXRoad\\old.dat", "kaTrip/VXRoad/old.dat", "old", "old" },
        { u"\\ResidentFlash\\VXRoad\\new.dat", "ResidentFlash/VXRoad/new.dat", nullptr, nullptr },
        { u"\\ResidentFlash\\kaTrip\\new.dat", "ResidentFlash/kaTrip/new.dat", nullptr, nullptr },
        { u"\\kaTripOld\\new.dat", "kaTripOld/new.dat", nullptr, nullptr },
    };
    m_device.WriteFile("a.dat", "0123456789");
    // The folders must exist beforehand, since a copy into a missing folder fails with
    // ERROR_PATH_NOT_FOUND before any fault could matter.
    for (const char* folder : { "kaTrip/VXRoad", "ResidentFlash/VXRoad", "ResidentFlash/kaTrip", "kaTripOld" })
        m_device.MakeFolder(folder);
    for (const Case& c : cases) {
        std::string where = ce::Utf8FromWide(c.destination);
        if (c.before)
            m_device.WriteFile(c.host, c.before);
        // Armed anew for each row and after the old content was written, so the loss hits the copy
        // right below.
        ce::FileFaults::PowerLossAt(1);
        EXPECT_FALSE(CopyFileW(u"\\a.dat", c.destination, FALSE)) << where;
        // Ends the power loss, without which the second copy of the row would fail as well.
        ce::FileFaults::Reset();
        if (c.after_loss)
            EXPECT_EQ(m_device.ReadFile(c.host), c.after_loss) << where;
        else
            EXPECT_FALSE(m_device.Exists(c.host)) << where;

        // Without the loss, every copy gives the whole file.
        EXPECT_TRUE(CopyFileW(u"\\a.dat", c.destination, FALSE)) << where;
        // In the first three rows the cut copy left five bytes under the name, so this copy
        // replaces a file where the first one created it.
        EXPECT_EQ(m_device.ReadFile(c.host), "0123456789") << where;
    }
}

}

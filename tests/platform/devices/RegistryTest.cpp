/*
 * Exercises the registry calls against a text file inside a temporary device, and the parser and
 * writer of that text on their own. The fixture tests go through key handles and then look at the
 * file, or change the file and read through a handle, so the handle, the file and whatever is
 * remembered between reads must agree. The tests named RegistryText need no device: they parse a
 * string into a RegistryContent and compare its keys, values and rewritten text. Much of it
 * concerns spelling, order and damaged input, because people and other processes can edit the file
 * too.
 */
#include "platform/devices/Registry.h"
#include "platform/core/WideFormat.h"
#include "platform/devices/RegistryContent.h"
#include "platform/devices/RegistryFile.h"
#include "support/TempDevice.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::TempDevice;

// Takes int so that character literals and numbers can stand in one list; each element is cut to
// its low byte.
std::vector<BYTE> Bytes(std::initializer_list<int> values)
{
    std::vector<BYTE> bytes;
    for (int v : values)
        bytes.push_back(static_cast<BYTE>(v));
    return bytes;
}

// Lays text out as REG_SZ data: UTF-16, low byte first, with a terminator added. The text "a"
// becomes 61 00 00 00. Zeros inside the text are kept, because the loop follows the string's
// length and does not stop at a zero.
std::vector<BYTE> StringBytes(const ce::WString& text)
{
    std::vector<BYTE> bytes;
    for (char16_t c : text + u'\0') {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return bytes;
}

class Registry : public ::testing::Test {
protected:
    // A failure is recorded but does not stop the test, and the key returned is then normally
    // null. Whoever calls this closes the key.
    HKEY Create(HKEY root, LPCWSTR path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
        return key;
    }

    // Returns the status instead of checking it, because several tests expect the open to fail.
    LONG Open(HKEY root, LPCWSTR path, HKEY& key) { return RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, &key); }

    LONG SetDword(HKEY key, LPCWSTR name, DWORD value)
    {
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }

    DWORD GetDword(HKEY key, LPCWSTR name)
    {
        // A marker that differs from the values the tests store, so a query that writes nothing
        // cannot pass for a stored zero.
        DWORD value = 0xDEADBEEF;
        DWORD size = sizeof value;
        EXPECT_EQ(RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS)
            << "value";
        return value;
    }

    std::string FileText() const { return m_device.ReadFile(".device/registry.txt"); }

    TempDevice m_device;
};

TEST_F(Registry, ValuesOfEveryTypeReadBackAsTheyWereSet)
{
    struct Case {
        const char* what;
        LPCWSTR name;
        DWORD type;
        std::vector<BYTE> data;
    };
    // Data must come back byte for byte, even where it does not suit its type: "Cut" is three
    // bytes of text without a terminator, and "Short" is a two-byte REG_DWORD. Padding, trimming
    // or terminating such data on the way through the file would fail here. The null name stands
    // for the key's default value.
    const Case cases[] = {
        { "a word", u"Volume", REG_DWORD, Bytes({ 0xC8, 0xC8, 0xC8, 0xC8 }) },
        { "a path as text", u"User Dir", REG_SZ, StringBytes(u"\\kaTrip") },
        { "text with quotes, line ends and Hangul", u"Odd \"name\"\\", REG_SZ, StringBytes(u"a\"b\\c\r\nd\t한글") },
        { "text without its terminator", u"Cut", REG_SZ, Bytes({ 'a', 0, 'b' }) },
        { "text with a zero inside", u"Two", REG_SZ, StringBytes(ce::WString(u"a\0b", 3)) },
        { "binary bytes", u"Blob", REG_BINARY, Bytes({ 0, 1, 0xFF, 0x7F, 10 }) },
        { "no bytes at all", u"Empty", REG_BINARY, {} },
        { "several texts", u"List", REG_MULTI_SZ, StringBytes(ce::WString(u"a\0b\0", 4)) },
        { "a word of the wrong size", u"Short", REG_DWORD, Bytes({ 1, 2 }) },
        { "the default value", nullptr, REG_SZ, StringBytes(u"default") },
    };
    HKEY key = Create(HKEY_CURRENT_USER, u"Test\\Types");
    for (const Case& c : cases)
        ASSERT_EQ(
            RegSetValueExW(key, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())), ERROR_SUCCESS)
            << c.what;
    // Reading starts only after every value is set, so a value that overwrote or damaged another
    // one shows up as well.
    for (const Case& c : cases) {
        BYTE buffer[256] {};
        DWORD type = REG_NONE;
        // The size goes in as the room in the buffer and comes out as the length of the data,
        // which the comparison below uses to cut the buffer.
        DWORD size = sizeof buffer;
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, buffer, &size), ERROR_SUCCESS) << c.what;
        EXPECT_EQ(type, c.type) << c.what;
        EXPECT_EQ(std::vector<BYTE>(buffer, buffer + size), c.data) << c.what;
    }
    RegCloseKey(key);
}

TEST_F(Registry, TheFileIsReadableText)
{
    // The leading backslash is accepted and does not become part of the key's path in the file.
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\VXRoad");
    std::vector<BYTE> dir = StringBytes(u"\\kaTrip");
    ASSERT_EQ(RegSetValueExW(key, u"User Dir", 0, REG_SZ, dir.data(), static_cast<DWORD>(dir.size())), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Count", 10), ERROR_SUCCESS);
    RegCloseKey(key);
    std::string text = FileText();
    // One search string covers the header and both values, so it also checks that values directly
    // follow their header in the order they were set. The number 10 is written as eight hex
    // digits, 0000000a, and a backslash in text is doubled.
    EXPECT_NE(
        text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\VXRoad]\n\"User Dir\"=\"\\\\kaTrip\"\n\"Count\"=dword:0000000a\n"),
        std::string::npos)
        << text;
    // Creating VXRoad also made SOFTWARE, which gets a header of its own although it holds no
    // values.
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"), std::string::npos) << text;
}

TEST_F(Registry, KeysAreFoundWithoutRegardToCaseAndKeepTheirFirstSpelling)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"ControlPanel\\Sound");
    ASSERT_EQ(SetDword(key, u"BakVol", 7), ERROR_SUCCESS);
    RegCloseKey(key);

    HKEY other = nullptr;
    // Besides the different case, the backslashes at both ends are ignored.
    ASSERT_EQ(Open(HKEY_CURRENT_USER, u"\\CONTROLPANEL\\sound\\", other), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(other, u"bakvol"), 7u);
    // Setting through another spelling must change the existing value, not add a second one; the
    // file check below expects the name "BakVol" from the first call with the new number 8.
    ASSERT_EQ(SetDword(other, u"BAKVOL", 8), ERROR_SUCCESS);
    RegCloseKey(other);

    std::string text = FileText();
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\ControlPanel\\Sound]\n\"BakVol\"=dword:00000008\n"), std::string::npos)
        << text;
}

TEST_F(Registry, OpenFindsOnlyWhatExistsAndCreateMakesEveryKeyOnTheWay)
{
    HKEY key = nullptr;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\VXRoad", key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_FALSE(m_device.Exists(".device/registry.txt")) << "a failed open writes nothing";

    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VXRoad", 0, nullptr, 0, 0, nullptr, &key, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    // The path differs from the first call only in case, so this must open the same key and say so
    // in the disposition.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"software\\vxroad", 0, nullptr, 0, 0, nullptr, &key, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);

    // An empty path and a null path both open the root key itself; the other two reach keys made
    // above, one of them as a mere parent.
    for (LPCWSTR path : { u"\\SOFTWARE", u"SOFTWARE\\VXRoad", u"", static_cast<LPCWSTR>(nullptr) }) {
        HKEY found = nullptr;
        EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, path, found), ERROR_SUCCESS);
        RegCloseKey(found);
    }
    // A key opened below an open key.
    HKEY software = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, u"SOFTWARE", software), ERROR_SUCCESS);
    HKEY below = nullptr;
    // The path is taken relative to the open key, so this reaches SOFTWARE\VXRoad.
    ASSERT_EQ(Open(software, u"VXRoad", below), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(below, u"x", 1), ERROR_SUCCESS);
    RegCloseKey(below);
    RegCloseKey(software);
}

TEST_F(Registry, BadRequestsFailWithWin32Codes)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Test");
    ASSERT_EQ(SetDword(key, u"Word", 5), ERROR_SUCCESS);
    DWORD reserved = 0;
    BYTE small[2] {};
    BYTE buffer[8] {};
    DWORD size = 0;
    HKEY closed = Create(HKEY_CURRENT_USER, u"Closed");
    // The closed handle's value is kept on purpose, so the cases below can check that a stale
    // handle is refused and not taken for a live key.
    RegCloseKey(closed);
    HKEY result = nullptr;
    // The longest sub-key of a root: the whole path, "HKEY_CURRENT_USER\"
    // included, is 255 characters.
    const ce::WString longest(ce::RegistryContent::kMaxPathLength - 18, u'k');
    const ce::WString too_long = longest + u'k';
    struct Case {
        const char* what;
        LONG status;
        LONG expected;
    };
    // The calls run while this array is initialised, from top to bottom; the loop afterwards only
    // compares. An initialiser list keeps that order, so each "size = 8" or "size = 2" sets the
    // shared variable just before its own call, whatever the previous call left in it.
    const Case cases[] = {
        { "a missing value", RegQueryValueExW(key, u"None", nullptr, nullptr, buffer, &(size = 8)),
            ERROR_FILE_NOT_FOUND },
        { "a buffer too small", RegQueryValueExW(key, u"Word", nullptr, nullptr, small, &(size = 2)), ERROR_MORE_DATA },
        { "data without a size", RegQueryValueExW(key, u"Word", nullptr, nullptr, buffer, nullptr),
            ERROR_INVALID_PARAMETER },
        { "a reserved argument", RegQueryValueExW(key, u"Word", &reserved, nullptr, buffer, &(size = 8)),
            ERROR_INVALID_PARAMETER },
        { "a closed key", RegQueryValueExW(closed, u"Word", nullptr, nullptr, buffer, &(size = 8)),
            ERROR_INVALID_HANDLE },
        { "setting on a closed key", SetDword(closed, u"Word", 1), ERROR_INVALID_HANDLE },
        { "a key that is no key",
            RegQueryValueExW(reinterpret_cast<HKEY>(0x1234), u"Word", nullptr, nullptr, buffer, &(size = 8)),
            ERROR_INVALID_HANDLE },
        { "closing it twice", RegCloseKey(closed), ERROR_INVALID_HANDLE },
        { "set without data", RegSetValueExW(key, u"Word", 0, REG_DWORD, nullptr, 4), ERROR_INVALID_PARAMETER },
        { "a path with an empty name", Open(HKEY_CURRENT_USER, u"Test\\\\Word", result), ERROR_BAD_PATHNAME },
        { "a name with a line end",
            RegCreateKeyExW(HKEY_CURRENT_USER, u"a\nb", 0, nullptr, 0, 0, nullptr, &result, nullptr),
            ERROR_INVALID_PARAMETER },
        { "no place for the result", RegOpenKeyExW(HKEY_CURRENT_USER, u"Test", 0, 0, nullptr),
            ERROR_INVALID_PARAMETER },
        { "a path longer than a key's may be",
            RegCreateKeyExW(HKEY_CURRENT_USER, too_long.c_str(), 0, nullptr, 0, 0, nullptr, &result, nullptr),
            ERROR_INVALID_PARAMETER },
        { "opening it", Open(HKEY_CURRENT_USER, too_long.c_str(), result), ERROR_INVALID_PARAMETER },
        { "the longest sub-key of a root below another key",
            RegCreateKeyExW(key, longest.c_str(), 0, nullptr, 0, 0, nullptr, &result, nullptr),
            ERROR_INVALID_PARAMETER },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.status, c.expected) << c.what;

    size = 2;
    RegQueryValueExW(key, u"Word", nullptr, nullptr, small, &size);
    EXPECT_EQ(size, 4u) << "a short buffer learns the size needed";
    DWORD type = 0;
    // With no data pointer this is a question about size and type: it succeeds even though size
    // goes in as 0.
    size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Word", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, REG_DWORD);
    RegCloseKey(key);

    // The counterpart of the refused cases: at exactly 255 characters the key can be created and
    // then opened again.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, longest.c_str(), 0, nullptr, 0, 0, nullptr, &result, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(result);
    EXPECT_EQ(Open(HKEY_CURRENT_USER, longest.c_str(), result), ERROR_SUCCESS);
    RegCloseKey(result);
}

TEST_F(Registry, AFreshTerminalHasTheLoudspeakerKeyAtFullVolume)
{
    // Nothing was created before this open, so the key and its value have to come from the
    // contents a device without a registry file starts with.
    HKEY key = nullptr;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, u"ControlPanel\\Volume", key), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(key, u"Volume"), 0xFFFFFFFFu);
    RegCloseKey(key);

    // A registry file that exists holds exactly what it says.
    m_device.WriteFile(".device/registry.txt", "");
    // An empty file still counts as a file, so the starting contents must not be mixed in and the
    // key is gone.
    EXPECT_EQ(Open(HKEY_CURRENT_USER, u"ControlPanel\\Volume", key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, AHandEditedOrDamagedFileIsReadAsFarAsItMakesSense)
{
    // Good lines sit between bad ones to show that a bad line costs only itself. CR LF and plain
    // line ends are mixed, and "dword:5" is accepted with a single digit. The values that must be
    // dropped have a bad number, a misplaced quote, an incomplete hex byte or a bad escape. The
    // last header has no closing bracket.
    m_device.WriteFile(".device/registry.txt",
        "; comment\r\n"
        "garbage before any key\n"
        "[HKEY_CURRENT_USER\\ControlPanel\\Volume]\r\n"
        "\"Volume\"=dword:64646464\r\n"
        "\"Broken\"=dword:zz\n"
        "\"Unclosed=\"x\n"
        "\"Hex\"=hex:01,0\n"
        "\"Esc\"=\"a\\x41\\q\"\n"
        "\"BakVol\"=dword:5\n"
        "[HKEY_NOWHERE\\X]\n"
        "\"Lost\"=dword:00000001\n"
        "[HKEY_CURRENT_USER\\A\\B]\n"
        "\"Deep\"=hex(7):61,00,00,00\n"
        "[HKEY_CURRENT_USER\\ControlPanel\\Volume\n");
    HKEY key = nullptr;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, u"ControlPanel\\Volume", key), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(key, u"Volume"), 0x64646464u);
    EXPECT_EQ(GetDword(key, u"BakVol"), 5u);
    DWORD size = 0;
    // "Lost" stands under a root that does not exist. Looking for it in this key checks that
    // values after an unusable header are not added to the key named before it.
    for (LPCWSTR broken : { u"Broken", u"Unclosed", u"Hex", u"Esc", u"Lost" })
        EXPECT_EQ(RegQueryValueExW(key, broken, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_EQ(Open(HKEY_CURRENT_USER, u"A", key), ERROR_SUCCESS) << "a key implies the keys above it";
    RegCloseKey(key);
    EXPECT_EQ(Open(HKEY_CURRENT_USER, u"A\\B", key), ERROR_SUCCESS);
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Deep", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    // The number in brackets after "hex" is the value's type, and 7 is REG_MULTI_SZ.
    EXPECT_EQ(type, REG_MULTI_SZ);
    RegCloseKey(key);
}

TEST_F(Registry, AChangeReplacesTheFileWholeAndAnUnchangedValueLeavesItAlone)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"ControlPanel\\Volume");
    ASSERT_EQ(SetDword(key, u"Volume", 0x32323232), ERROR_SUCCESS);
    // The inode number tells whether the file was replaced: rewriting through a new file and a
    // rename changes it, while leaving the file alone does not.
    struct stat before {};
    ASSERT_EQ(::stat(m_device.Host(".device/registry.txt").c_str(), &before), 0);

    ASSERT_EQ(SetDword(key, u"Volume", 0x32323232), ERROR_SUCCESS);
    struct stat same {};
    ASSERT_EQ(::stat(m_device.Host(".device/registry.txt").c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino) << "an unchanged value is not written again";

    ASSERT_EQ(SetDword(key, u"Volume", 0x64646464), ERROR_SUCCESS);
    struct stat after {};
    ASSERT_EQ(::stat(m_device.Host(".device/registry.txt").c_str(), &after), 0);
    // The old file still exists while the new one is being written, so the two cannot share an
    // inode number.
    EXPECT_NE(after.st_ino, before.st_ino) << "a change is a new file renamed over the old";
    RegCloseKey(key);

    // No temporary file may stay behind next to the registry once the changes are done.
    for (const auto& entry : std::filesystem::directory_iterator(m_device.Host(".device")))
        EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos) << entry.path();
}

TEST_F(Registry, AnotherProcessSeesEveryChangeAndLosesNone)
{
    // The key has to exist before the fork, because the child opens it and does not create it.
    HKEY key = Create(HKEY_CURRENT_USER, u"Shared");
    constexpr int kEach = 40;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, since a gtest failure recorded in its copy of
    // memory would never reach the parent. It leaves with _exit so that it does not run the
    // fixture's clean-up and the remaining tests a second time.
    if (child == 0) {
        HKEY own = nullptr;
        bool ok = RegOpenKeyExW(HKEY_CURRENT_USER, u"Shared", 0, 0, &own) == ERROR_SUCCESS;
        for (int i = 0; ok && i < kEach; ++i)
            ok = SetDword(own, ce::FormatW(u"child%d", i).c_str(), static_cast<DWORD>(i)) == ERROR_SUCCESS;
        ::_exit(ok ? 0 : 1);
    }
    // Parent and child write to the same file at the same time. Every change rewrites the whole
    // file, so a process that wrote from an outdated copy would wipe out values of the other; all
    // 80 must be there at the end.
    for (int i = 0; i < kEach; ++i)
        ASSERT_EQ(SetDword(key, ce::FormatW(u"parent%d", i).c_str(), static_cast<DWORD>(i)), ERROR_SUCCESS);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The key was opened before the other process wrote: it still sees all.
    for (int i = 0; i < kEach; ++i) {
        // These reads use a handle opened before the child wrote, so they must not be answered
        // from what this process remembers of the file.
        EXPECT_EQ(GetDword(key, ce::FormatW(u"child%d", i).c_str()), static_cast<DWORD>(i));
        EXPECT_EQ(GetDword(key, ce::FormatW(u"parent%d", i).c_str()), static_cast<DWORD>(i));
    }
    RegCloseKey(key);
}

// What this process read is kept while the file stays the same; a file
// edited in place keeps its inode and, within a tick of coarse file times,
// its times, and must still be read again.
TEST_F(Registry, AFileEditedInPlaceFromOutsideIsSeenByTheNextRead)
{
    const std::string path = m_device.Host(".device/registry.txt");
    auto write_in_place = [&](const char* volume) {
        // Mode "r+" neither truncates nor replaces the file, so the inode stays. Both texts passed
        // in have eight digits, so the second write covers the first exactly and the size stays as
        // well.
        FILE* file = std::fopen(path.c_str(), "r+");
        ASSERT_NE(file, nullptr);
        std::string text = std::string("[HKEY_CURRENT_USER\\ControlPanel\\Volume]\n\"Volume\"=dword:") + volume + "\n";
        std::fputs(text.c_str(), file);
        std::fclose(file);
    };
    struct Case {
        const char* name;
        bool settled; // the file's last change lies well in the past when it is read
    };
    for (const Case& c : { Case { "within the tick it was read in", false }, Case { "after it settled", true } }) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty file, so the content left by the previous case plays no
        // part.
        m_device.WriteFile(".device/registry.txt", "");
        write_in_place("11111111");
        if (c.settled) {
            // Sets access and modification time to 1,000,000,000 seconds after the epoch, in 2001,
            // so the file looks long settled when it is first read.
            timespec past[2] = { { 1'000'000'000, 0 }, { 1'000'000'000, 0 } };
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
        }
        HKEY key = nullptr;
        ASSERT_EQ(Open(HKEY_CURRENT_USER, u"ControlPanel\\Volume", key), ERROR_SUCCESS);
        // This read gives the process something to remember; without it the check after the second
        // write would prove nothing.
        EXPECT_EQ(GetDword(key, u"Volume"), 0x11111111u);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        write_in_place("22222222");
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // Guards the test's own premise: with inode and size both unchanged, neither of them can
        // give the edit away.
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(GetDword(key, u"Volume"), 0x22222222u);
        RegCloseKey(key);
    }
}

// Reads in a row take what was read before while nothing changed; a file
// another program put in place between them is read again.
TEST_F(Registry, AFileReplacedFromOutsideBetweenTwoReadsIsSeenByTheSecond)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"ControlPanel\\Volume");
    ASSERT_EQ(SetDword(key, u"Volume", 0x11111111), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(key, u"Volume"), 0x11111111u);
    // The second read finds the file unchanged and must give the same answer as the first.
    EXPECT_EQ(GetDword(key, u"Volume"), 0x11111111u);

    m_device.WriteFile(
        ".device/registry.txt.edited", "[HKEY_CURRENT_USER\\ControlPanel\\Volume]\n\"Volume\"=dword:22222222\n");
    // The rename puts a complete file in place in one step, so the path leads to a different inode
    // while the handle stays open.
    std::filesystem::rename(m_device.Host(".device/registry.txt.edited"), m_device.Host(".device/registry.txt"));
    EXPECT_EQ(GetDword(key, u"Volume"), 0x22222222u);
    RegCloseKey(key);
}

TEST_F(Registry, AKeyRemovedFromTheFileReportsThatItWasDeleted)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"ControlPanel\\Volume");
    // The new content has no ControlPanel\Volume, so the open handle now refers to a key that no
    // longer exists.
    m_device.WriteFile(".device/registry.txt", "[HKEY_CURRENT_USER\\Other]\n");
    DWORD size = 0;
    // The error differs from the ERROR_FILE_NOT_FOUND of a missing value, so a caller can tell a
    // lost key from a lost value.
    EXPECT_EQ(RegQueryValueExW(key, u"Volume", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    // Writing through the handle must not bring the key back to life, which the unchanged file
    // text below confirms.
    EXPECT_EQ(SetDword(key, u"Volume", 1), ERROR_KEY_DELETED);
    EXPECT_EQ(FileText(), "[HKEY_CURRENT_USER\\Other]\n") << "nothing is written for a deleted key";
    RegCloseKey(key);
}

TEST_F(Registry, ValuesOfARootKeyLiveInASectionOfTheirOwn)
{
    // The predefined root handles work without being opened first.
    ASSERT_EQ(SetDword(HKEY_LOCAL_MACHINE, u"Top", 3), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(HKEY_LOCAL_MACHINE, u"Top"), 3u);
    EXPECT_NE(FileText().find("[HKEY_LOCAL_MACHINE]\n\"Top\"=dword:00000003\n"), std::string::npos);
    // Closing a root key is accepted and reports success, although nothing was opened.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST(RegistryText, SerializingAndParsingKeepsEveryKeyAndValue)
{
    ce::RegistryContent content;
    bool created = false;
    ce::RegistryKeyEntry& empty = content.CreateKey(u"HKEY_LOCAL_MACHINE\\Empty\\Leaf", created);
    EXPECT_TRUE(created);
    EXPECT_TRUE(empty.values.empty());
    // The name contains the brackets that delimit a header and ends in a space, so a parser that
    // stops at the first "]" or trims the name would lose the key.
    ce::RegistryKeyEntry& odd = content.CreateKey(u"HKEY_CURRENT_USER\\Name ] with [ brackets ", created);
    ce::RegistryContent::SetValue(odd, u"", REG_SZ, StringBytes(u"\x01\x1f"));
    // Half of a surrogate pair is not valid Unicode and has no proper UTF-8 form, so the writer
    // needs another way to keep its two bytes.
    ce::RegistryContent::SetValue(odd, u"lone surrogate", REG_SZ, StringBytes(ce::WString(1, u'\xD800')));
    // A type number without a name of its own must survive along with its bytes.
    ce::RegistryContent::SetValue(odd, u"type 99", 99, Bytes({ 1, 2 }));

    ce::RegistryContent again = ce::RegistryContent::Parse(content.Serialize());
    // Equal texts alone could hide something that the writer drops both times, so the entries
    // themselves are compared further down too.
    EXPECT_EQ(again.Serialize(), content.Serialize());
    ASSERT_NE(again.FindKey(u"hkey_local_machine\\empty\\leaf"), nullptr);
    // The parent was never created by name; it exists because the leaf below it does.
    ASSERT_NE(again.FindKey(u"HKEY_LOCAL_MACHINE\\Empty"), nullptr);
    const ce::RegistryKeyEntry* read = again.FindKey(u"HKEY_CURRENT_USER\\Name ] with [ brackets ");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->values.size(), 3u);
    // Comparing by index also checks that the values keep their order.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read->values[i].type, odd.values[i].type);
        EXPECT_EQ(read->values[i].data, odd.values[i].data);
    }
}

TEST(RegistryText, ASectionRepeatedInAnotherSpellingAddsToTheKeyItNames)
{
    std::string text = "[HKEY_CURRENT_USER\\Sound]\n\"a\"=dword:1\n";
    for (int i = 0; i < 500; ++i)
        text += "[HKEY_CURRENT_USER\\Key" + std::to_string(i) + "]\n";
    // Two earlier keys are named again in another case, one from the start of the text and one
    // from the end of the long run. Their new values must join the existing entries.
    text += "[hkey_current_user\\SOUND]\n\"b\"=dword:2\n[HKEY_CURRENT_USER\\key499]\n\"c\"=dword:3\n";

    const ce::RegistryContent parsed = ce::RegistryContent::Parse(text);
    // The root, the sound key and the 500 others, each once.
    EXPECT_EQ(parsed.keys().size(), 502u);
    // The same checks are made on a copy, because looking up a key has to work there as well as in
    // the original.
    const ce::RegistryContent copy = parsed;
    for (const ce::RegistryContent* content : { &parsed, &copy }) {
        const ce::RegistryKeyEntry* sound = content->FindKey(u"HKEY_CURRENT_USER\\sound");
        ASSERT_NE(sound, nullptr);
        // The header read first decides the spelling that is kept, even though the lookup and the
        // repeated header use others.
        EXPECT_EQ(sound->path, u"HKEY_CURRENT_USER\\Sound");
        EXPECT_EQ(sound->values.size(), 2u);
        const ce::RegistryKeyEntry* last = content->FindKey(u"HKEY_CURRENT_USER\\KEY499");
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->path, u"HKEY_CURRENT_USER\\Key499");
        EXPECT_EQ(last->values.size(), 1u);
        EXPECT_EQ(content->FindKey(u"HKEY_CURRENT_USER\\Key500"), nullptr);
    }
}

TEST(RegistryText, AValueReadAgainInAnySpellingReplacesTheDataAndKeepsItsPlaceAndName)
{
    // The first key is named twice, with another key between. Its second section repeats "Volume"
    // and the default value, written as "@", and adds "Clicks", so four values are expected, not
    // six.
    const std::string text = "[HKEY_CURRENT_USER\\Sound]\n\"Volume\"=dword:1\n\"Keys\"=dword:2\n@=\"first\"\n"
                             "[HKEY_CURRENT_USER\\Other]\n\"volume\"=dword:7\n"
                             "[hkey_current_user\\sound]\n\"VOLUME\"=hex:05\n\"Clicks\"=dword:3\n@=\"second\"\n";

    const ce::RegistryContent parsed = ce::RegistryContent::Parse(text);
    const ce::RegistryKeyEntry* sound = parsed.FindKey(u"HKEY_CURRENT_USER\\Sound");
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(sound->values.size(), 4u);
    EXPECT_EQ(sound->values[0].name, u"Volume");
    // The repeated line replaces the type along with the data: the word becomes one binary byte,
    // while the name keeps its first spelling.
    EXPECT_EQ(sound->values[0].type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(sound->values[0].data, Bytes({ 5 }));
    EXPECT_EQ(sound->values[1].name, u"Keys");
    EXPECT_EQ(sound->values[2].name, u"");
    EXPECT_EQ(sound->values[2].data, StringBytes(u"second"));
    EXPECT_EQ(sound->values[3].name, u"Clicks");
    const ce::RegistryKeyEntry* other = parsed.FindKey(u"HKEY_CURRENT_USER\\Other");
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->values.size(), 1u);
    // The value of the same name in the other key is untouched by the repeat. The number 7 is
    // stored low byte first, as 07 00 00 00.
    EXPECT_EQ(ce::RegistryContent::FindValue(*other, u"VOLUME")->data, Bytes({ 7, 0, 0, 0 }));
}

TEST(RegistryText, ASectionNestedPastTheLongestPathIsSkippedAndTheFileKeepsItsSize)
{
    // Every key is written with its whole path: 4,000 keys nested in one
    // section of 8 KB would be written back as 16 MB.
    auto nested = [](int depth) {
        std::string path = "[HKEY_CURRENT_USER";
        for (int i = 0; i < depth; ++i)
            path += "\\a";
        return path + "]\n";
    };
    // The root name has 17 characters and each level adds 2, so depth 119 gives 17 + 238 = 255,
    // just within the limit, while depth 4000 gives 8017. The value after the refused header must
    // disappear with it.
    const std::string text = nested(4000) + "\"lost\"=dword:1\n" + nested(119) + "\"kept\"=dword:2\n";

    const ce::RegistryContent parsed = ce::RegistryContent::Parse(text);
    // The root and the 119 keys of the section that keeps to 255 characters.
    EXPECT_EQ(parsed.keys().size(), 120u);
    // Builds the deepest accepted path, the 255-character one, to find the key that must hold
    // "kept".
    ce::WString kept_path = u"HKEY_CURRENT_USER";
    for (int i = 0; i < 119; ++i)
        kept_path += u"\\a";
    const ce::RegistryKeyEntry* deepest = parsed.FindKey(kept_path);
    ASSERT_NE(deepest, nullptr);
    ASSERT_EQ(deepest->values.size(), 1u);
    EXPECT_EQ(deepest->values[0].name, u"kept");
    const std::string written = parsed.Serialize();
    // The 120 paths alone add up to 120 × 17 + 2 × (0 + 1 + … + 119) = 16,320 characters, which
    // leaves room for brackets, line ends and the one value.
    EXPECT_LT(written.size(), 20u * 1024) << "the kept keys, each with its path: about 16 KB";
    // Reading the written text and writing it again must change nothing, so repeated saves do not
    // make the file grow.
    EXPECT_EQ(ce::RegistryContent::Parse(written).Serialize(), written);
}

}

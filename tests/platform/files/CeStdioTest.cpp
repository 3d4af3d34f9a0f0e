/*
 * Tests ce_fopen, which takes device paths and hands back an ordinary FILE stream that the
 * standard functions read, write and close. In text mode the stream turns a line feed into CR LF
 * on the way to the file and back on the way in; the tests compare what passes through the stream
 * with the bytes stored on the host. Failed opens are told apart by the last error.
 */
#include "platform/files/CeStdio.h"
#include "platform/files/FileApi.h"
#include "platform/files/FileFaults.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

namespace {

using testing_support::TempDevice;

// The buffer is smaller than most of the texts on purpose, so one text takes several reads. It
// stops at a read of 0 bytes, which is the end of the file or an error alike.
std::string ReadAll(FILE* stream)
{
    std::string text;
    char buffer[7];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), stream)) > 0)
        text.append(buffer, got);
    return text;
}

class CeStdio : public ::testing::Test {
protected:
    TempDevice m_device;
};

TEST_F(CeStdio, TextModeWritesTheDevicesLineEnds)
{
    FILE* stream = ce_fopen("\\Quilmet\\config.ini", "w+t");
    ASSERT_EQ(stream, nullptr) << "the folder does not exist yet";
    m_device.MakeFolder("Quilmet");
    // Spelled in small letters while the folder is "Quilmet": the path is found in another letter
    // case, but a missing folder is not created.
    stream = ce_fopen("\\quilmet\\config.ini", "w+t");
    ASSERT_NE(stream, nullptr);
    std::fputs("[Run]\nPath=a\n\nend", stream);
    ASSERT_EQ(std::fclose(stream), 0);
    // Compared after fclose, which flushes the stream's buffer. The text does not end in a line
    // feed, and none is added.
    EXPECT_EQ(m_device.ReadFile("Quilmet/config.ini"), "[Run]\r\nPath=a\r\n\r\nend");
}

TEST_F(CeStdio, TextModeReadsCrLfAsOneLineFeed)
{
    struct Case {
        const char* what;
        std::string stored;
        std::string read;
    };
    // Only a carriage return directly before a line feed is dropped, so "\r\r\n" keeps its first
    // one. In the last two rows 8191 letters make the carriage return byte 8192: the reader has to
    // see the first byte of the next block before it knows whether to drop or keep it.
    const Case cases[] = {
        { "pairs", "a\r\nb\r\n", "a\nb\n" },
        { "a lone carriage return stays", "a\rb\r", "a\rb\r" },
        { "a lone line feed stays", "a\nb", "a\nb" },
        { "doubled carriage return", "a\r\r\nb", "a\r\nb" },
        { "a pair across the read-ahead boundary", std::string(8191, 'x') + "\r\ny", std::string(8191, 'x') + "\ny" },
        { "a carriage return at the boundary", std::string(8191, 'x') + "\ry", std::string(8191, 'x') + "\ry" },
    };
    for (const Case& c : cases) {
        m_device.WriteFile("t.txt", c.stored);
        FILE* stream = ce_fopen("\\t.txt", "rt");
        ASSERT_NE(stream, nullptr) << c.what;
        EXPECT_EQ(ReadAll(stream), c.read) << c.what;
        std::fclose(stream);
    }
}

TEST_F(CeStdio, BinaryModeLeavesBytesAlone)
{
    FILE* stream = ce_fopen("\\b.bin", "wb");
    ASSERT_NE(stream, nullptr);
    std::fputs("a\nb\r\n", stream);
    std::fclose(stream);
    EXPECT_EQ(m_device.ReadFile("b.bin"), "a\nb\r\n");
    stream = ce_fopen("\\b.bin", "rb");
    EXPECT_EQ(ReadAll(stream), "a\nb\r\n");
    std::fclose(stream);
}

TEST_F(CeStdio, OpenModesFollowTheFileAndItsAttributes)
{
    m_device.WriteFile("rw.txt", "x");
    m_device.WriteFile("ro.txt", "x");
    m_device.SetReadOnly("ro.txt", true);
    struct Case {
        const char* path;
        const char* mode;
        bool opens;
        DWORD error;
    };
    // A missing file and a missing folder give different errors. The read-only file opens for
    // reading but not for a mode that writes, and "x" is refused as a mode although the file is
    // there.
    const Case cases[] = {
        { "\\rw.txt", "r+t", true, ERROR_SUCCESS },
        { "\\RW.TXT", "rt", true, ERROR_SUCCESS },
        { "\\ro.txt", "rt", true, ERROR_SUCCESS },
        { "\\ro.txt", "r+t", false, ERROR_ACCESS_DENIED },
        { "\\ro.txt", "w+t", false, ERROR_ACCESS_DENIED },
        { "\\ro.txt", "a", false, ERROR_ACCESS_DENIED },
        { "\\none.txt", "r+t", false, ERROR_FILE_NOT_FOUND },
        { "\\NoFolder\\none.txt", "r+t", false, ERROR_PATH_NOT_FOUND },
        { "\\NoFolder\\new.txt", "w+t", false, ERROR_PATH_NOT_FOUND },
        { "\\rw.txt", "x", false, ERROR_INVALID_PARAMETER },
    };
    for (const Case& c : cases) {
        FILE* stream = ce_fopen(c.path, c.mode);
        EXPECT_EQ(stream != nullptr, c.opens) << c.path << " " << c.mode;
        if (stream)
            std::fclose(stream);
        else
            EXPECT_EQ(GetLastError(), c.error) << c.path << " " << c.mode;
    }
    // The refused "w+t" must not have emptied the file before it failed.
    EXPECT_EQ(m_device.ReadFile("ro.txt"), "x");
}

TEST_F(CeStdio, AppendAddsAtTheEnd)
{
    m_device.WriteFile("log.txt", "one\r\n");
    FILE* stream = ce_fopen("\\log.txt", "at");
    ASSERT_NE(stream, nullptr);
    std::fputs("two\n", stream);
    std::fclose(stream);
    EXPECT_EQ(m_device.ReadFile("log.txt"), "one\r\ntwo\r\n");
}

TEST_F(CeStdio, AFailedWriteIsReportedByTheFlush)
{
    FILE* stream = ce_fopen("\\f.txt", "w+tc");
    ASSERT_NE(stream, nullptr);
    std::fputs("data\n", stream);
    // Set after the open and after fputs, whose text is still in the stream's buffer, so the
    // operation that fails is the write done by fflush.
    ce::FileFaults::FailOperation(1);
    EXPECT_NE(std::fflush(stream), 0);
    EXPECT_NE(std::ferror(stream), 0);
    std::fclose(stream);
}

TEST_F(CeStdio, KoreanPathsInTheCodePageReachUtf8HostNames)
{
    // "한" in the code page is C7 D1.
    FILE* stream = ce_fopen("\\\xC7\xD1.txt", "wt");
    ASSERT_NE(stream, nullptr);
    std::fclose(stream);
    // ED 95 9C is the UTF-8 form of the same letter. Its escape can run straight into ".txt"
    // because a dot is no hex digit and ends it.
    EXPECT_TRUE(m_device.Exists("\xED\x95\x9C.txt"));
}

}

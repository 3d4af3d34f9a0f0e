/*
 * Converts Korean, broken and unmappable text between UTF-16 and the ANSI code page, and checks
 * lengths, replacements and error codes as Win32 defines them.
 */
#include "platform/core/CodePage.h"
#include "platform/core/LastError.h"

#include <gtest/gtest.h>

namespace {

// Eleven syllables of two bytes and eight ASCII characters make 30 bytes.
const WCHAR kSdCardError[] = u"\r\nSD카드를 인식할 수 없습니다.";

TEST(CodePage, KoreanTextTakesTwoBytesPerSyllable)
{
    // A null buffer of size 0 only asks for the size needed.
    int needed = WideCharToMultiByte(CP_ACP, 0, kSdCardError, -1, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(needed, 31); // 30 bytes and the terminating zero

    std::string bytes(static_cast<std::size_t>(needed), '\0');
    // Starts as TRUE, so that a FALSE afterwards must come from the call.
    BOOL used_default = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, kSdCardError, -1, bytes.data(), needed, nullptr, &used_default), needed);
    EXPECT_FALSE(used_default);
    EXPECT_EQ(bytes.substr(0, 6), std::string("\r\nSD\xC4\xAB", 6));

    WCHAR back[64] {};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, back, 64), lstrlenW(kSdCardError) + 1);
    EXPECT_EQ(ce::WString(back), ce::WString(kSdCardError));
}

TEST(CodePage, LengthsAndBuffersFollowWin32)
{
    WCHAR out[4] {};
    // An explicit length converts no terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, out, 4), 3);
    EXPECT_EQ(out[3], 0);
    // Too small a buffer fails with ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, out, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // No text at all is an invalid call.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "", 0, out, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePage, InvalidBytesBecomeReplacementOrFailWhenAsked)
{
    // The literal is split because the hex escape would otherwise take in the letter b.
    const char broken[] = "a\xFF"
                          "b";
    WCHAR out[8] {};
    // Four units: a, the replacement character, b and the terminating zero.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, broken, -1, out, 8), 4);
    EXPECT_EQ(ce::WString(out), ce::WString(u"a\uFFFDb"));

    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, broken, -1, out, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeTheDefaultCharacter)
{
    // The emoji is a surrogate pair of two units, yet it becomes a single "?", so the result is
    // three characters and the zero.
    const WCHAR text[] = u"x\U0001F600y";
    char out[8] {};
    BOOL used_default = FALSE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, 8, nullptr, &used_default), 4);
    EXPECT_STREQ(out, "x?y");
    EXPECT_TRUE(used_default);
}

}

/*
 * Checks the path GetModuleFileNameW reports for the launcher, both the default and a configured
 * one, and how it is cut to a small buffer. The configured name is static state shared by the
 * tests, so the fixture clears it after each one to bring the default back.
 */
#include "platform/devices/MainModule.h"
#include "platform/core/LastError.h"

#include <gtest/gtest.h>

namespace {

class MainModule : public ::testing::Test {
protected:
    void TearDown() override { ce::MainModule::SetFileName(u""); }
};

TEST_F(MainModule, TheLauncherLivesInFlashUnlessConfigured)
{
    WCHAR path[MAX_PATH] {};
    for (HMODULE module : { static_cast<HMODULE>(nullptr), ce::MainModule::Handle() }) {
        DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
        EXPECT_EQ(ce::WString(path), u"\\ResidentFlash\\Quilmet\\Launcher\\Launcher.exe");
        // The length leaves out the terminator: 14 + 8 + 9 + 13 characters make 44.
        EXPECT_EQ(length, 44u);
    }
    ce::MainModule::SetFileName(u"\\Other\\Launcher.exe");
    EXPECT_EQ(GetModuleFileNameW(nullptr, path, MAX_PATH), 19u);
    EXPECT_EQ(ce::WString(path), u"\\Other\\Launcher.exe");
}

TEST_F(MainModule, ASmallBufferGetsATerminatedPartOfThePath)
{
    ce::MainModule::SetFileName(u"\\A\\B.exe");
    struct Case {
        DWORD size;
        DWORD result;
        const char16_t* text;
        DWORD error;
    };
    // The path has 8 characters and needs 9 places. With 8 places, 7 characters and the terminator
    // fit, and the result is the buffer size, not the text length.
    const Case cases[] = {
        { 9, 8, u"\\A\\B.exe", ERROR_SUCCESS },
        { 8, 8, u"\\A\\B.ex", ERROR_INSUFFICIENT_BUFFER },
        { 1, 1, u"", ERROR_INSUFFICIENT_BUFFER },
    };
    for (const Case& c : cases) {
        WCHAR buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, c.size), c.result) << c.size;
        EXPECT_EQ(ce::WString(buffer), c.text) << c.size;
        EXPECT_EQ(GetLastError(), c.error) << c.size;
    }
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1234), nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}

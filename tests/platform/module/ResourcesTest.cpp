/*
 * Registers a small set of strings, an icon and an accelerator table, then checks what the Win32
 * loading calls return for them and which last error they leave. SetUp repeats the registration
 * before each test, so the tests start from the same entries. The module handle passed to a call
 * decides where it looks, and the failing cases tell a missing name apart from a module without
 * such resources. Before those calls the last error is cleared, so that a code left by an earlier
 * call cannot pass for the expected one.
 */
#include "platform/module/Resources.h"
#include "platform/devices/MainModule.h"
#include "platform/module/ModuleApi.h"
#include "platform/window/Accelerators.h"
#include "platform/window/WindowApi.h"

#include <gtest/gtest.h>

namespace {

// The launcher's own resources, registered as it registers them at start.
class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        ce::Resources::RegisterString(1, u"Launcher");
        ce::Resources::RegisterString(2, u"LAUNCHER");
        ce::Resources::RegisterIcon(101);
        // The table shares the id 2 with a string registered above: ids are looked up per kind of
        // resource and do not collide.
        ce::Accelerators::RegisterResource(2, { { FVIRTKEY | FCONTROL, 'A', 40002 }, { FVIRTKEY | FCONTROL, 'Q', 1 } });
    }

    HINSTANCE m_program { ce::MainModule::Handle() };
    HINSTANCE m_other_module { reinterpret_cast<HINSTANCE>(0x00500000) };
};

TEST_F(ProgramResources, StringsAreCopiedAsFarAsTheBufferHoldsThem)
{
    struct Case {
        HINSTANCE instance;
        UINT id;
        int size;
        int result;
        const WCHAR* text;
        DWORD error;
    };
    // The size counts the terminating null and the result does not: "LAUNCHER" into 4 gives "LAU"
    // and 3, and into 1 gives an empty text and 0 without an error.
    const Case cases[] = {
        { m_program, 1, 100, 8, u"Launcher", 0 },
        { nullptr, 2, 100, 8, u"LAUNCHER", 0 },
        { m_program, 2, 4, 3, u"LAU", 0 },
        { m_program, 2, 1, 0, u"", 0 },
        { m_program, 3, 100, 0, u"", ERROR_RESOURCE_NAME_NOT_FOUND },
        { m_other_module, 1, 100, 0, u"", ERROR_RESOURCE_TYPE_NOT_FOUND },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("string " + std::to_string(c.id) + " into " + std::to_string(c.size));
        WCHAR buffer[100];
        // Without a null in the filled buffer, the empty text expected after a failed lookup shows
        // that the call itself wrote the terminator.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        SetLastError(0);
        EXPECT_EQ(LoadStringW(c.instance, c.id, buffer, c.size), c.result);
        EXPECT_EQ(ce::WString(buffer), c.text);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(ProgramResources, AStringCanBeReadInPlace)
{
    const WCHAR* text = nullptr;
    // With size 0 the buffer argument is taken as the address of a pointer, which receives the
    // stored text; the result is its length.
    EXPECT_EQ(LoadStringW(m_program, 2, reinterpret_cast<LPWSTR>(&text), 0), 8);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ce::WString(text, 8), u"LAUNCHER");
    ce::Resources::RegisterString(2, u"Replaced");
    EXPECT_EQ(ce::WString(text, 8), u"LAUNCHER") << "a text handed out stays where it is";
    ce::Resources::RegisterString(2, u"LAUNCHER");
}

TEST_F(ProgramResources, IconsAreSharedAndMissingOnesAreReported)
{
    HICON icon = LoadIconW(m_program, MAKEINTRESOURCEW(101));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconW(m_program, MAKEINTRESOURCEW(101)), icon);
    EXPECT_NE(LoadIconW(nullptr, IDI_APPLICATION), nullptr) << "the system's own icons";
    EXPECT_NE(LoadIconW(nullptr, IDI_APPLICATION), icon);

    struct Case {
        HINSTANCE instance;
        LPCWSTR name;
        DWORD error;
    };
    // Icon 101 exists in the program, yet a null instance does not find it: here null means the
    // system's icons, while for strings it also reaches the program's.
    const Case cases[] = {
        { m_program, MAKEINTRESOURCEW(102), ERROR_RESOURCE_NAME_NOT_FOUND },
        { m_program, u"APPICON", ERROR_RESOURCE_NAME_NOT_FOUND },
        { nullptr, MAKEINTRESOURCEW(101), ERROR_RESOURCE_NAME_NOT_FOUND },
        { m_other_module, MAKEINTRESOURCEW(101), ERROR_RESOURCE_TYPE_NOT_FOUND },
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadIconW(c.instance, c.name), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(ProgramResources, AcceleratorTablesComeFromTheSameRegistration)
{
    HACCEL table = LoadAcceleratorsW(m_program, MAKEINTRESOURCEW(2));
    EXPECT_NE(table, nullptr);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    SetLastError(0);
    EXPECT_EQ(LoadAcceleratorsW(m_program, MAKEINTRESOURCEW(3)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

}

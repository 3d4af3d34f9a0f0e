/*
 * Exercises loading, looking up and releasing libraries on a temporary device. SetUp copies built
 * probe libraries to several places, so which copy was loaded shows in which handle comes back.
 * The probe's exports call the host layer from inside the library, and its trace records attach
 * and detach, which lets the tests observe sharing and lifetime. Loads are counted, so a test must
 * pair each successful LoadLibraryW with a FreeLibrary before the library really goes.
 */
#include "DeviceTraceReader.h"
#include "platform/module/ModuleApi.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing_support::TraceOf;

constexpr const WCHAR* kProgramProbe = u"\\ResidentFlash\\Quilmet\\Launcher\\Probe.dll";

// A device with copies of the probe library beside the program, in
// "\Windows" and on the card, and two files that are no usable library.
class Libraries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same file name in two folders is what makes the search order visible. Tools.dll
        // exists in Windows alone and Card.dll on the card alone.
        Place(PROBE_LIBRARY, "ResidentFlash/Quilmet/Launcher/Probe.dll");
        Place(PROBE_LIBRARY, "Windows/Probe.dll");
        Place(PROBE_LIBRARY, "Windows/Tools.dll");
        Place(PROBE_LIBRARY, "SDMMC/Card.dll");
        Place(NEEDY_LIBRARY, "Windows/Needy.dll");
        m_device.WriteFile("Windows/Broken.dll", "not a library\n");
    }

    void Place(const char* built, const std::string& relative)
    {
        std::filesystem::create_directories(m_device.Host(relative).parent_path());
        // copy_file fails if the target exists, so a path can be placed once per device.
        std::filesystem::copy_file(built, m_device.Host(relative));
    }

    template <typename Function>
    Function Export(HMODULE module, LPCWSTR name)
    {
        // The cast is unchecked: the caller must give the export's exact signature. An unknown
        // name yields null, which must not be called.
        return reinterpret_cast<Function>(GetProcAddressW(module, name));
    }

    testing_support::TempDevice m_device;
};

TEST_F(Libraries, AreFoundBesideTheProgramThenInWindows)
{
    struct Case {
        const WCHAR* name;
        const WCHAR* loads; // the file it must load, or null
        DWORD error;
    };
    // Names ignore case, and one without an extension gets ".dll", so "pROBE" finds Probe.dll. A
    // trailing dot stops that addition, so "Probe." finds nothing. A path starts at the device
    // root, with or without the leading backslash, while a bare name is not sought on the card.
    const Case cases[] = {
        { u"Probe.dll", kProgramProbe, 0 },
        { u"pROBE", kProgramProbe, 0 },
        { u"Tools.dll", u"\\Windows\\Tools.dll", 0 },
        { u"\\WINDOWS\\probe.dll", u"\\Windows\\Probe.dll", 0 },
        { u"SDMMC\\Card", u"\\SDMMC\\Card.dll", 0 },
        { u"Card.dll", nullptr, ERROR_MOD_NOT_FOUND },
        { u"Missing.dll", nullptr, ERROR_MOD_NOT_FOUND },
        { u"Probe.", nullptr, ERROR_MOD_NOT_FOUND },
        { u"Broken.dll", nullptr, ERROR_BAD_EXE_FORMAT },
        { u"Needy.dll", nullptr, ERROR_PROC_NOT_FOUND },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ce::Utf8FromWide(c.name));
        // Cleared so that an error left by the previous case cannot satisfy the check.
        SetLastError(0);
        HMODULE module = LoadLibraryW(c.name);
        if (!c.loads) {
            EXPECT_EQ(module, nullptr);
            EXPECT_EQ(GetLastError(), c.error);
            continue;
        }
        ASSERT_NE(module, nullptr) << GetLastError();
        // Loading by full path tells which file the first call chose. It also adds a reference, so
        // two releases follow.
        HMODULE file = LoadLibraryW(c.loads);
        EXPECT_EQ(module, file) << "the same file gives the same handle";
        EXPECT_TRUE(FreeLibrary(file));
        EXPECT_TRUE(FreeLibrary(module));
    }
    HMODULE program_copy = LoadLibraryW(kProgramProbe);
    HMODULE system_copy = LoadLibraryW(u"\\Windows\\Probe.dll");
    EXPECT_NE(program_copy, system_copy) << "two files are two libraries";
    FreeLibrary(program_copy);
    FreeLibrary(system_copy);
}

TEST_F(Libraries, ExportsAreFoundByTheirWideNamesOnly)
{
    HMODULE module = LoadLibraryW(u"Probe.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddressW(module, u"ProbeTrace"), nullptr);

    struct Case {
        HMODULE module;
        LPCWSTR name;
        DWORD error;
    };
    // Lookup is case-sensitive, unlike file names, and an ordinal is refused even for a valid
    // module. The last two cases fail on the handle before the name matters, since ProbeTrace does
    // exist in the probe.
    const Case cases[] = {
        { module, u"NoSuchName", ERROR_PROC_NOT_FOUND },
        { module, u"probetrace", ERROR_PROC_NOT_FOUND },
        { module, u"", ERROR_PROC_NOT_FOUND },
        { module, MAKEINTRESOURCEW(1), ERROR_PROC_NOT_FOUND },
        // The program's own layer is not the library's to give away.
        { module, u"LoadLibraryW", ERROR_PROC_NOT_FOUND },
        { reinterpret_cast<HMODULE>(0x1234), u"ProbeTrace", ERROR_INVALID_HANDLE },
        { nullptr, u"ProbeTrace", ERROR_INVALID_HANDLE },
    };
    for (const Case& c : cases) {
        // An ordinal is a small number in place of a pointer, so converting it as text would read
        // from address 1.
        SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::string("ordinal") : ce::Utf8FromWide(c.name));
        SetLastError(0);
        EXPECT_EQ(GetProcAddressW(c.module, c.name), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Libraries, ALoadedLibrarySharesTheProgramsHostLayer)
{
    HMODULE module = LoadLibraryW(u"Probe.dll");
    ASSERT_NE(module, nullptr);

    WNDCLASSW window_class {};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.lpszClassName = u"SharedLayerWindow";
    RegisterClassW(&window_class);
    HWND window = CreateWindowExW(
        0, u"SharedLayerWindow", u"Seen from the library", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    auto find_window = Export<HWND (*)(LPCWSTR)>(module, u"ProbeFindWindow");
    // The library finds a window that the program created, which works only if both use the same
    // window list.
    EXPECT_EQ(find_window(u"Seen from the library"), window) << "one window manager";
    DestroyWindow(window);

    m_device.WriteFile("Windows/Note.txt", "shared");
    auto open_file = Export<HANDLE (*)(LPCWSTR)>(module, u"ProbeOpenFile");
    // The handle is opened inside the library and then read and closed here, so both sides must
    // share one table.
    HANDLE file = open_file(u"\\Windows\\Note.txt");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char text[16] {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, text, sizeof text, &read, nullptr)) << "one handle table";
    // ReadFile adds no terminator, so the string is built from the count.
    EXPECT_EQ(std::string(text, read), "shared");
    EXPECT_TRUE(CloseHandle(file));

    Export<void (*)(const char*)>(module, u"ProbeTrace")("hello");
    EXPECT_EQ(TraceOf("probe", "hello").size(), 1u) << "one device root and trace";
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(Libraries, AreCountedAndStartAndStopOnce)
{
    HMODULE first = LoadLibraryW(u"Probe.dll");
    HMODULE second = LoadLibraryW(u"Probe.dll");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_NE(GetProcAddressW(second, u"ProbeTrace"), nullptr) << "loaded twice, released once";
    // The count went from two to one, so the library must not have been told to stop yet.
    EXPECT_EQ(TraceOf("probe", "detach").size(), 0u);
    EXPECT_TRUE(FreeLibrary(second));
    // The last release makes the handle invalid for lookup and for another release, and both
    // report the same error.
    EXPECT_EQ(GetProcAddressW(second, u"ProbeTrace"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FreeLibrary(second));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Two loads gave one attach, and the refused third release added no second detach.
    EXPECT_EQ(TraceOf("probe", "attach").size(), 1u);
    EXPECT_EQ(TraceOf("probe", "detach").size(), 1u);
}

TEST_F(Libraries, ALibraryWhoseStartFailsIsStoppedAndNotLoaded)
{
    // The probe refuses to start when this file is present, so it must be written before the load.
    // Its content is empty.
    m_device.WriteFile(".device/probe.refuse", "");
    EXPECT_EQ(LoadLibraryW(u"Probe.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    std::vector<std::string> trace = TraceOf("probe");
    // Even a refused start is followed by a detach, in that order, which lets the library undo
    // what its attach had begun.
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_NE(trace[0].find("\"attach\""), std::string::npos);
    EXPECT_NE(trace[1].find("\"detach\""), std::string::npos);
}

}

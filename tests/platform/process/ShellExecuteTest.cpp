/*
 * Starts shell scripts and copied host executables as device programs and checks what
 * ShellExecuteExW makes of names, parameters, environment and failures. A test writes a program
 * below the temporary device root and starts it through the fixture; WaitAndExitCode then waits
 * for its end, reads the exit code and closes the handle. What the child saw comes back through
 * files it writes under $CE_ROOT, so these may be read only after that wait. The failure test and
 * the last test also count the zombies left to this process.
 */
#include "ProcessFixture.h"

#include "platform/Win32.h"
#include "platform/process/ChildReaper.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

using ShellExecute = testing_support::ProcessFixture;

// What a started script writes: its CE path, its argument count and first
// argument.
constexpr const char* kReport = "printf '%s|%s|%s' \"$CE_MODULE_PATH\" \"$#\" \"$1\" > \"$CE_ROOT/ran.txt\"";

// Uses up the handle: it is closed here, so the caller must not go on with it. The wait is limited
// to 10 s so that a hanging program fails the test instead of blocking it.
DWORD WaitAndExitCode(HANDLE process)
{
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    // No test here expects 0xDEAD, so a code that was never filled in does not pass for a real
    // one.
    DWORD code = 0xDEAD;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_TRUE(CloseHandle(process));
    return code;
}

TEST_F(ShellExecute, ProgramsStartByAbsoluteRelativeAndBareNames)
{
    struct Case {
        std::string host;
        std::u16string file;
        std::string ce_path;
    };
    // The second row differs from the file on disk only in letter case, and the reported path has
    // the spelling on disk. A path without a leading backslash counts from the root, a bare name
    // is found in Windows, and quotes around a name are taken off.
    const Case cases[] = {
        { "ResidentFlash/VXRoad/VXRoad.exe", u"\\ResidentFlash\\VXRoad\\VXRoad.exe",
            "\\ResidentFlash\\VXRoad\\VXRoad.exe" },
        { "ResidentFlash/VXRoad/VXRoad.exe", u"\\residentflash\\vxroad\\VXROAD.EXE",
            "\\ResidentFlash\\VXRoad\\VXRoad.exe" },
        { "SDMMC/R7_Naming.exe", u"SDMMC\\R7_Naming.exe", "\\SDMMC\\R7_Naming.exe" },
        { "Windows/explorer.exe", u"explorer.exe", "\\Windows\\explorer.exe" },
        { "Windows/explorer.exe", u"\"\\Windows\\explorer.exe\"", "\\Windows\\explorer.exe" },
    };
    for (const Case& c : cases) {
        WriteScript(c.host, kReport);
        // The first two rows expect the same report, so an old one left here would hide a second
        // program that never wrote.
        std::filesystem::remove(m_device.Host("ran.txt"));
        DWORD error = 0;
        HANDLE process = Start(c.file, u"NORMAL", &error);
        ASSERT_TRUE(process) << c.host << ": error " << error;
        EXPECT_EQ(WaitAndExitCode(process), 0u) << c.host;
        // For the third row the file holds "\SDMMC\R7_Naming.exe|1|NORMAL": path, argument count,
        // first argument.
        EXPECT_EQ(m_device.ReadFile("ran.txt"), c.ce_path + "|1|NORMAL");
    }
}

TEST_F(ShellExecute, ExecutablesAndScriptsRunWhateverTheirModeBitsSay)
{
    // A host executable whose command line is a file to make.
    std::string touch = std::filesystem::exists("/usr/bin/touch") ? "/usr/bin/touch" : "/bin/touch";
    struct Case {
        std::string host;
        bool executable_program;
        mode_t mode;
    };
    // 0644 and 0444 have no execute bit, with which a plain exec on the host fails; 0755 has it.
    // The outcome must be the same for all of them.
    const Case cases[] = {
        { "Windows/Touch.exe", true, 0644 },
        { "Windows/Touch.exe", true, 0755 },
        { "Windows/Script.exe", false, 0644 },
        { "Windows/Script.exe", false, 0755 },
        { "Windows/Script.exe", false, 0444 },
    };
    m_device.MakeFolder("Windows");
    for (const Case& c : cases) {
        // Rows share host names, and copy_file fails when its target exists, so the file of the
        // row before has to go first.
        std::filesystem::remove(m_device.Host(c.host));
        if (c.executable_program)
            std::filesystem::copy_file(touch, m_device.Host(c.host));
        else
            m_device.WriteFile(c.host, "#!/bin/sh\ntouch \"$1\"\n");
        // The mode is set last because copy_file takes over the permissions of its source, and
        // those of touch include the execute bit.
        ASSERT_EQ(::chmod(m_device.Host(c.host).c_str(), c.mode), 0);
        std::string made = m_device.Host("made").string();
        std::filesystem::remove(made);
        // "Windows/Touch.exe" becomes "\Windows\Touch.exe".
        std::u16string file = u"\\" + ce::WideFromUtf8(c.host);
        std::replace(file.begin(), file.end(), u'/', u'\\');
        // The only parameter is the host path of the file to make, so its existence afterwards
        // shows that the program ran and got its argument.
        HANDLE process = Start(file, ce::WideFromUtf8(made));
        ASSERT_TRUE(process) << c.host << " " << std::oct << c.mode;
        EXPECT_EQ(WaitAndExitCode(process), 0u);
        EXPECT_TRUE(std::filesystem::exists(made)) << c.host << " " << std::oct << c.mode;
    }
}

TEST_F(ShellExecute, ParametersReachTheProgramAsOneArgumentThatNoShellReads)
{
    WriteScript("Windows/Args.exe", kReport);
    struct Case {
        std::u16string parameters;
        std::string seen;
    };
    // In the third row a shell reading the text would make the file "pwned", through the semicolon
    // or the backquotes; it has to arrive character for character. An empty string gives no
    // argument at all rather than an empty one, so "$#" is 0.
    const Case cases[] = {
        { u"TPEG Only", "1|TPEG Only" },
        { u"-h 3", "1|-h 3" },
        { u"x; touch \"$CE_ROOT/pwned\" `touch $CE_ROOT/pwned`",
            "1|x; touch \"$CE_ROOT/pwned\" `touch $CE_ROOT/pwned`" },
        { u"", "0|" },
    };
    for (const Case& c : cases) {
        HANDLE process = Start(u"Args.exe", c.parameters);
        ASSERT_TRUE(process);
        EXPECT_EQ(WaitAndExitCode(process), 0u);
        // The report is not removed between rows: each script overwrites it, and since the rows
        // expect different texts, an old report would not match.
        EXPECT_EQ(m_device.ReadFile("ran.txt"), "\\Windows\\Args.exe|" + c.seen);
    }
    EXPECT_FALSE(m_device.Exists("pwned"));
}

TEST_F(ShellExecute, TheProgramIsGivenThisRootTheDisplayAndItsOwnName)
{
    // Whatever this process's environment says, the child gets the root
    // this process uses (it may have come from a command line).
    struct Variable {
        const char* name;
        std::optional<std::string> value;
    };
    // An unset variable is kept as nullopt, apart from an empty one, so that it can be unset again
    // later.
    std::vector<Variable> saved;
    for (const char* name : { "CE_ROOT", "CE_MODULE_PATH", "DISPLAY" }) {
        const char* value = std::getenv(name);
        saved.push_back({ name, value ? std::optional<std::string>(value) : std::nullopt });
    }
    ::setenv("CE_ROOT", "/nonexistent/root", 1);
    ::setenv("CE_MODULE_PATH", "\\Windows\\Wrong.exe", 1);
    ::setenv("DISPLAY", ":97", 1);

    WriteScript(
        "ResidentFlash/Quilmet/Quilmet.exe", "echo \"$CE_ROOT|$DISPLAY|$CE_MODULE_PATH\" > \"$CE_ROOT/env.txt\"");
    HANDLE process = Start(u"\\ResidentFlash\\Quilmet\\Quilmet.exe");
    // The old values come back before the first ASSERT, which would leave the test at once and let
    // the wrong ones reach later tests. The child has its own copy of the environment and does not
    // notice.
    for (const Variable& variable : saved) {
        if (variable.value)
            ::setenv(variable.name, variable.value->c_str(), 1);
        else
            ::unsetenv(variable.name);
    }
    ASSERT_TRUE(process);
    EXPECT_EQ(WaitAndExitCode(process), 0u);
    // DISPLAY arrives as it was set above, while the two CE_ variables are replaced by the
    // fixture's root and the program's own path.
    EXPECT_EQ(m_device.ReadFile("env.txt"), m_device.root().string() + "|:97|\\ResidentFlash\\Quilmet\\Quilmet.exe\n");
}

TEST_F(ShellExecute, FailuresSetTheWin32ErrorAndReturnFalse)
{
    m_device.MakeFolder("Windows/Folder.exe");
    m_device.WriteFile("Windows/readme.txt", "not a program\n");
    // The file exists but its interpreter does not. The host's exec reports this as a missing
    // file, hence ERROR_FILE_NOT_FOUND in the table.
    m_device.WriteFile("Windows/Lost.exe", "#!/nonexistent/interpreter\n");
    struct Case {
        std::u16string file;
        DWORD error;
        UINT_PTR instance;
    };
    // A missing file and a missing folder on the way to it give different errors, and hInstApp
    // carries a matching SE_ERR code beside the last error.
    const Case cases[] = {
        { u"\\Windows\\missing.exe", ERROR_FILE_NOT_FOUND, SE_ERR_FNF },
        { u"missing.exe", ERROR_FILE_NOT_FOUND, SE_ERR_FNF },
        { u"\\NoFolder\\VXRoad.exe", ERROR_PATH_NOT_FOUND, SE_ERR_PNF },
        { u"", ERROR_FILE_NOT_FOUND, SE_ERR_FNF },
        { u"Folder.exe", ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED },
        { u"readme.txt", ERROR_BAD_EXE_FORMAT, SE_ERR_NOASSOC },
        { u"Lost.exe", ERROR_FILE_NOT_FOUND, SE_ERR_FNF },
    };
    for (const Case& c : cases) {
        SHELLEXECUTEINFOW info {};
        info.cbSize = ce::kDeviceShellExecuteInfoSize;
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        info.lpFile = c.file.c_str();
        // A value other than null goes in, so the check below shows that a failed call clears it.
        info.hProcess = reinterpret_cast<HANDLE>(1);
        // Without the reset, the error of the row before could pass for this one.
        SetLastError(0);
        EXPECT_FALSE(ShellExecuteExW(&info)) << ce::Utf8FromWide(c.file);
        EXPECT_EQ(GetLastError(), c.error) << ce::Utf8FromWide(c.file);
        EXPECT_EQ(reinterpret_cast<UINT_PTR>(info.hInstApp), c.instance) << ce::Utf8FromWide(c.file);
        EXPECT_EQ(info.hProcess, nullptr);
    }

    SHELLEXECUTEINFOW wrong_size {};
    // This test makes no explorer.exe, so ERROR_INVALID_PARAMETER instead of a missing file shows
    // that the size is checked before the name.
    wrong_size.cbSize = 56;
    wrong_size.lpFile = u"explorer.exe";
    EXPECT_FALSE(ShellExecuteExW(&wrong_size));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(ShellExecuteExW(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(testing_support::ProcessFixture::OwnZombies(), 0) << "a program that could not start is collected";
}

TEST_F(ShellExecute, TheHandleIsSignalledWhenTheProgramEndsWithItsExitCode)
{
    WriteScript("Windows/Seven.exe", "exit 7");
    HANDLE seven = Start(u"Seven.exe");
    ASSERT_TRUE(seven);
    EXPECT_EQ(WaitAndExitCode(seven), 7u);

    // Nobody makes the file "stop" in this test, so the program runs until it is terminated.
    WriteScript("Windows/Waiter.exe", "while [ ! -e \"$CE_ROOT/stop\" ]; do sleep 0.01; done");
    HANDLE waiter = Start(u"Waiter.exe");
    ASSERT_TRUE(waiter);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(waiter, &code));
    // Asking a running program for its code succeeds; only the value STILL_ACTIVE tells that there
    // is none yet.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(waiter, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(TerminateProcess(waiter, 42));
    EXPECT_EQ(WaitAndExitCode(waiter), 42u);

    EXPECT_EQ(WaitForSingleObject(waiter, 0), WAIT_FAILED) << "the handle is closed";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ShellExecute, TwoHundredShortLivedProgramsLeaveNoZombie)
{
    WriteScript("Windows/Short.exe", "exit 0");
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof info;
    info.lpFile = u"Short.exe";
    for (int i = 0; i < 200; ++i) {
        // Half keep a handle for a while, half never ask for one.
        info.fMask = (i % 2) ? SEE_MASK_NOCLOSEPROCESS : 0;
        ASSERT_TRUE(ShellExecuteExW(&info)) << i << ": error " << GetLastError();
        if (info.hProcess)
            CloseHandle(info.hProcess);
    }
    // Nothing above waits for the programs, so the reaper's count is polled until it has collected
    // them. After 20 s the loop gives up and the checks below fail instead of the test hanging.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ce::ChildReaper::Instance().WatchedCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ce::ChildReaper::Instance().WatchedCount(), 0u);
    EXPECT_EQ(OwnZombies(), 0);
    EXPECT_TRUE(Snapshot().empty());
}

}

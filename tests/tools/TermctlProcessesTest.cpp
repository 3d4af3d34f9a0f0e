// termctl's process commands: run, ps and memory.

#include "TermctlRun.h"

#include "platform/Win32.h"
#include "support/TempDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace {

class TermctlProcesses : public ::testing::Test {
protected:
    // Whether `termctl ps` lists the line, within 10 s.
    bool PsShows(const std::string& line, bool shown)
    {
        // Starting and ending a program take time, so the list is polled every 20 ms. With shown
        // set to false the same loop waits for the line to disappear.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (true) {
            std::string listing = RunTermctl({ "ps" }).out;
            // The added newline pins the end of the line, so a longer program name does not match.
            if ((listing.find(line + "\n") != std::string::npos) == shown)
                return true;
            // The deadline is checked after a listing, so at least one is always examined.
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    testing_support::TempDevice m_device;
};

TEST_F(TermctlProcesses, RunStartsAProgramThatPsListsUntilItEnds)
{
    // The script records its argument count and first argument, then runs until a file named
    // "stop" appears, which lets the test decide when it ends. RunTermctl does not pass CE_ROOT
    // on, so the script gets it by way of termctl.
    m_device.WriteFile("ResidentFlash/DMB/DMBPlayer.exe",
        "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$CE_ROOT/args.txt\"\n"
        "while [ ! -e \"$CE_ROOT/stop\" ]; do sleep 0.01; done\n");
    TermctlResult run = RunTermctl({ "run", "\\ResidentFlash\\DMB\\DMBPlayer.exe", "TPEG", "Only" });
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The first line that run prints is the new program's process id.
    std::string id = run.out.substr(0, run.out.find('\n'));
    ASSERT_FALSE(id.empty());
    EXPECT_TRUE(PsShows(id + " DMBPlayer.exe", true));

    // One list: the launcher's snapshot sees what termctl started.
    bool listed = false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry {};
    // Process32FirstW requires the structure's size to be filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        listed |= std::to_string(entry.th32ProcessID) == id && std::u16string(entry.szExeFile) == u"DMBPlayer.exe";
    CloseToolhelp32Snapshot(snapshot);
    EXPECT_TRUE(listed);

    // Creating this file ends the script's loop. The arguments are read after the program has left
    // the list, when they are fully written.
    m_device.WriteFile("stop", "");
    EXPECT_TRUE(PsShows(id + " DMBPlayer.exe", false)) << "an ended program is no longer listed";
    EXPECT_EQ(m_device.ReadFile("args.txt"), "1|TPEG Only") << "the words are one command line";
}

TEST_F(TermctlProcesses, OnAUnitRunFindsProgramsInTheVolumesOfItsProfile)
{
    testing_support::TempFolder unit("unit");
    unit.WriteFile("flash/Tools/Check.exe", "#!/bin/sh\necho \"$CE_MODULE_PATH\" > \"$CE_ROOT/module.txt\"\n");
    // WriteFile creates the script without execute permission, so it is added here.
    ASSERT_EQ(::chmod(unit.Host("flash/Tools/Check.exe").c_str(), 0755), 0);
    // The profile maps the ResidentFlash volume to a host folder outside the device root. The
    // program is then asked for in lower case, and the name it is told must have the spelling of
    // the volume and files.
    unit.WriteFile("unit.ini", "[volumes]\nResidentFlash = " + unit.Host("flash").string() + "\n");
    ::setenv("CE_PROFILE", unit.Host("unit.ini").c_str(), 1);
    TermctlResult run = RunTermctl({ "run", "\\residentflash\\tools\\check.exe" });
    // Both runs finish before anything is asserted, because a failing ASSERT leaves the test at
    // once and would leave CE_PROFILE set for later tests.
    TermctlResult bad;
    ::setenv("CE_PROFILE", unit.Host("missing.ini").c_str(), 1);
    bad = RunTermctl({ "ps" });
    ::unsetenv("CE_PROFILE");

    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Waits for the script to leave the list before reading what it wrote.
    EXPECT_TRUE(PsShows(run.out.substr(0, run.out.find('\n')) + " Check.exe", false));
    EXPECT_EQ(m_device.ReadFile("module.txt"), "\\ResidentFlash\\Tools\\Check.exe\n") << "its own name, as on the unit";
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.err.find("cannot read the device profile"), std::string::npos) << bad.err;
}

TEST_F(TermctlProcesses, MemoryIsReadAndSetFromOutside)
{
    // Store and program memory share 2560 + 28160 = 30720 pages. Setting the store to 3749
    // therefore leaves 30720 - 3749 = 26971 for programs.
    EXPECT_EQ(RunTermctl({ "memory" }).out, "store 2560\nram 28160\npage 4096\n");
    TermctlResult set = RunTermctl({ "memory", "--store", "3749" });
    EXPECT_EQ(set.exit_code, 0) << set.err;
    EXPECT_EQ(set.out, "store 3749\nram 26971\npage 4096\n");
    DWORD store = 0;
    DWORD ram = 0;
    DWORD page = 0;
    ASSERT_TRUE(GetSystemMemoryDivision(&store, &ram, &page));
    EXPECT_EQ(store, 3749u);
    EXPECT_EQ(ram, 26971u);

    // Too little memory for 10 MB more store: the launcher's change fails.
    EXPECT_EQ(RunTermctl({ "memory", "--ram", "2000" }).out, "store 3749\nram 2000\npage 4096\n");
    // The call asks for 2560 more pages of 4096 bytes, which is 10 MB, while only 2000 pages are
    // left to programs.
    EXPECT_EQ(SetSystemMemoryDivision(3749 + 2560), SYSMEM_FAILED);
    // When both numbers are given they are taken as they are, without keeping the former total.
    EXPECT_EQ(RunTermctl({ "memory", "--store", "3000", "--ram", "9000" }).out, "store 3000\nram 9000\npage 4096\n");
}

TEST_F(TermctlProcesses, MistakesEndWithAClearMessageAndACode)
{
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
        std::string message;
    };
    // Code 2 marks a wrong command line and 3 a program that could not be started. A missing file
    // gives error 2 and a missing folder error 3. The store of 40000 pages is refused because it
    // exceeds the 30720 pages of a fresh device.
    const Case cases[] = {
        { { "run" }, 2, "CE_PATH is missing" },
        { { "run", "nothing.exe" }, 3, "cannot start \"nothing.exe\" (error 2)" },
        { { "run", "\\No\\Folder.exe" }, 3, "(error 3)" },
        { { "ps", "extra" }, 2, "unexpected argument \"extra\"" },
        { { "memory", "--store", "many" }, 2, "\"many\" is not a number" },
        { { "memory", "--store", "0" }, 2, "--store must be a number of pages above 0" },
        { { "memory", "--store", "40000" }, 2, "leaves programs no page" },
    };
    for (const Case& c : cases) {
        TermctlResult result = RunTermctl(c.arguments);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.arguments[0] << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    for (const char* command : { "run", "ps", "memory" }) {
        TermctlResult help = RunTermctl({ command, "--help" });
        EXPECT_EQ(help.exit_code, 0) << command;
        EXPECT_EQ(help.out.rfind(std::string("usage: termctl ") + command, 0), 0u) << help.out;
    }
}

}

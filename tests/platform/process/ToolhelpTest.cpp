/*
 * Checks which programs a toolhelp snapshot lists and how a walk through it behaves. A program
 * gets into the list by being started, or by a ProcessRegistration object, which lists this
 * process while it lives. The records are files below .device/processes in the device root, so a
 * test can write stale ones by hand.
 */
#include "ProcessFixture.h"

#include "platform/Win32.h"
#include "platform/process/ProcessList.h"

#include <fstream>
#include <unistd.h>

namespace {

using Toolhelp = testing_support::ProcessFixture;

TEST_F(Toolhelp, AStartedProgramIsListedByItsNameUntilItEnds)
{
    WriteScript("ResidentFlash/VXRoad/VXRoad.exe", "while [ ! -e \"$CE_ROOT/stop\" ]; do sleep 0.01; done");
    HANDLE process = Start(u"\\ResidentFlash\\VXRoad\\VXRoad.exe");
    ASSERT_TRUE(process);
    DWORD id = GetProcessId(process);
    // There is no wait before this check: the program has to be listed as soon as the start
    // returns.
    EXPECT_TRUE(Listed(id, "VXRoad.exe"));

    // The script polls for this file and then leaves its loop, so it ends by itself.
    m_device.WriteFile("stop", "");
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    EXPECT_FALSE(Listed(id, "VXRoad.exe")) << "an ended program is gone from the next snapshot";
    CloseHandle(process);
}

TEST_F(Toolhelp, AProgramNamesItselfWhileItRuns)
{
    {
        // The launcher: its own executable's name.
        ce::ProcessRegistration launcher;
        EXPECT_TRUE(Listed(static_cast<DWORD>(::getpid()), "Launcher.exe"));
        // A second registration of one process replaces the first.
        ce::ProcessRegistration renamed(u"DMBPlayer.exe");
        // Comparing the whole list also shows that "Launcher.exe" is gone.
        EXPECT_EQ(Snapshot(),
            (std::vector<std::pair<DWORD, std::string>> { { static_cast<DWORD>(::getpid()), "DMBPlayer.exe" } }));
    }
    EXPECT_TRUE(Snapshot().empty());
}

TEST_F(Toolhelp, ARecordWhoseProcessIdWentToAnotherProcessIsNotListed)
{
    // Records are named by the process id and the kernel's start time of
    // the process; a live process with another start time is someone else.
    m_device.WriteFile(".device/processes/" + std::to_string(::getpid()) + "-1", "Ghost.exe\n");
    m_device.WriteFile(".device/processes/999999999-1", "Gone.exe\n");
    EXPECT_TRUE(Snapshot().empty());
    EXPECT_FALSE(m_device.Exists(".device/processes/999999999-1")) << "stale records are cleared away";
}

TEST_F(Toolhelp, EntriesHaveTheDevicesSizeAndTheWalkEndsWithNoMoreFiles)
{
    ce::ProcessRegistration registration(u"Quilmet.exe");
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    // dwSize is still 0 here, and the first call is refused for it; the caller has to set the size
    // before the walk.
    PROCESSENTRY32W entry {};
    EXPECT_FALSE(Process32FirstW(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
    entry.dwSize = 564;
    ASSERT_TRUE(Process32FirstW(snapshot, &entry));
    EXPECT_EQ(entry.th32ProcessID, static_cast<DWORD>(::getpid()));
    EXPECT_EQ(std::u16string(entry.szExeFile), u"Quilmet.exe");
    EXPECT_GE(entry.cntThreads, 1u);
    // Only this process is registered, so the second step is already past the end.
    EXPECT_FALSE(Process32NextW(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    // The walk can start again.
    EXPECT_TRUE(Process32FirstW(snapshot, &entry));
    EXPECT_TRUE(CloseToolhelp32Snapshot(snapshot));
    EXPECT_FALSE(Process32FirstW(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}

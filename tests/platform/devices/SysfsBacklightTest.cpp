/*
 * Runs the backlight driver against a folder that imitates a kernel backlight panel, so what the
 * driver writes can be read back as plain files. A level set through "BKL1:" becomes a device
 * value, the driver turns that into a brightness for the bound panel, and reading the level goes
 * back by way of the stored value. The binding is shared by the whole process, so a test binds its
 * own panel and the fixture unbinds it at the end. One test works on a panel object directly, in a
 * child process, because root would not be stopped by file permissions.
 */
#include "platform/devices/SysfsBacklight.h"
#include "platform/devices/BacklightDriver.h"
#include "platform/devices/TerminalDevices.h"
#include "platform/devices/TerminalIoctl.h"
#include "platform/files/FileApi.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using ce::SysfsBacklight;

// A folder laid out as the kernel's backlight class lays one out.
class SysfsBacklightTest : public ::testing::Test {
protected:
    SysfsBacklightTest()
    {
        ce::TerminalDevices::Install();
        MakePanel("lcd", true);
    }
    // Unbinds while m_device still exists: members are destroyed after this body, so the driver
    // does not keep a panel whose folder belongs to a finished test.
    ~SysfsBacklightTest() override { ce::BacklightDriver::Bind(std::nullopt); }

    // The starting brightness of 200 is one that none of the levels 0 to 9 gives, so a brightness
    // written by the driver can be told from the one laid out here. Without with_power the panel
    // has no bl_power, and switching off has to work through the brightness.
    void MakePanel(const std::string& name, bool with_power) const
    {
        m_device.MakeFolder(name);
        m_device.WriteFile(name + "/max_brightness", "255\n");
        m_device.WriteFile(name + "/brightness", "200\n");
        m_device.WriteFile(name + "/actual_brightness", "200\n");
        if (with_power)
            m_device.WriteFile(name + "/bl_power", "0\n");
    }

    std::string Panel(const std::string& name) const { return m_device.Host(name).string(); }

    // The launcher's two requests of "BKL1:".
    static BOOL SetLevel(int level)
    {
        HANDLE device
            = CreateFileW(u"BKL1:", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        // Level 4 becomes 10 and level 9 becomes 20. Level 255, which means off, becomes 512,
        // whose low byte is 0.
        DWORD value = static_cast<DWORD>((level + 1) * 2);
        BOOL ok = DeviceIoControl(device, IOCTL_BKL_SET_LEVEL, &value, 0, nullptr, 0, nullptr, nullptr);
        CloseHandle(device);
        return ok;
    }
    static int GetLevel()
    {
        HANDLE device
            = CreateFileW(u"BKL1:", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        BYTE value = 0;
        DWORD returned = 0;
        DeviceIoControl(device, IOCTL_BKL_GET_LEVEL, nullptr, 0, &value, 1, &returned, nullptr);
        CloseHandle(device);
        // Undoes the encoding in one byte: 10 / 2 - 1 is 4, and 0 / 2 - 1 is -1, which the cast
        // turns into 255. This is how off comes back as the 255 that was set.
        return static_cast<BYTE>(value / 2 - 1);
    }

    testing_support::TempDevice m_device;
};

TEST_F(SysfsBacklightTest, LevelsSpreadOverTheBrightnessUpToTheTopLevel)
{
    struct Case {
        int level;
        int top_level;
        long max;
        long brightness;
    };
    // The brightness is max * (level + 1) / (top_level + 1), rounded: level 0 of 9 gives 25.5 and
    // so 26, level 3 of 7 gives 100000 * 4 / 8 = 50000. A level above the top is held at the
    // maximum, so 12 gives 255. Off has no brightness and is answered with -1, whether the value
    // is 512 or 0.
    const Case cases[] = {
        { 0, 9, 255, 26 }, { 4, 9, 255, 128 }, { 8, 9, 255, 230 }, { 9, 9, 255, 255 }, { 12, 9, 255, 255 },
        { 0, 0, 7, 7 }, { 3, 7, 100000, 50000 }, { 255, 9, 255, -1 }, // off
        { -1, 9, 255, -1 },                                           // device value 0
    };
    for (const Case& c : cases) {
        DWORD value = static_cast<DWORD>((c.level + 1) * 2);
        EXPECT_EQ(SysfsBacklight::BrightnessFor(value, c.top_level, c.max), c.brightness) << c.level;
    }
}

TEST_F(SysfsBacklightTest, TheDriverLightsThePanelAndReadsBackTheLevelLastSet)
{
    ce::BacklightDriver::Bind(SysfsBacklight(Panel("lcd"), 9));
    ASSERT_TRUE(SetLevel(4));
    // The driver writes bare digits, while the files laid out by MakePanel end in a line feed;
    // that tells the two apart for bl_power, which is "0" in both.
    EXPECT_EQ(m_device.ReadFile("lcd/brightness"), "128");
    EXPECT_EQ(m_device.ReadFile("lcd/bl_power"), "0");
    EXPECT_EQ(GetLevel(), 4);

    // Off powers the panel down and leaves its brightness for the way back.
    ASSERT_TRUE(SetLevel(255));
    EXPECT_EQ(m_device.ReadFile("lcd/bl_power"), "4");
    EXPECT_EQ(m_device.ReadFile("lcd/brightness"), "128");
    EXPECT_EQ(GetLevel(), 255);
    ASSERT_TRUE(SetLevel(9));
    EXPECT_EQ(m_device.ReadFile("lcd/bl_power"), "0");
    EXPECT_EQ(m_device.ReadFile("lcd/brightness"), "255");

    // A panel without bl_power goes dark at brightness 0.
    MakePanel("plain", false);
    // Takes the place of the "lcd" binding, so the requests from here on reach the second panel.
    ce::BacklightDriver::Bind(SysfsBacklight(Panel("plain"), 9));
    ASSERT_TRUE(SetLevel(255));
    EXPECT_EQ(m_device.ReadFile("plain/brightness"), "0");
    EXPECT_FALSE(m_device.Exists("plain/bl_power"));
}

TEST_F(SysfsBacklightTest, APanelThatRefusesFailsTheRequestWithOneLineInTheDebugOutput)
{
    ce::BacklightDriver::Bind(SysfsBacklight(Panel("missing"), 9));
    // SetValue stores the value without lighting the panel, so it succeeds although the panel's
    // folder is missing. It gives the failing requests below a known value to leave alone: 10,
    // which is level 4.
    ASSERT_TRUE(ce::BacklightDriver::SetValue(10));
    EXPECT_FALSE(SetLevel(6));
    // SetLevel has closed its handle by now, so this also needs a successful CloseHandle to leave
    // the last error as it was.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
    EXPECT_FALSE(SetLevel(7));
    EXPECT_EQ(GetLevel(), 4) << "the level last set that took";
    std::string log = m_device.DebugLog();
    std::string line = "BKL1: cannot read " + Panel("missing") + "/max_brightness";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // Searches again from one character past the first match: two failed requests may leave one
    // such line between them.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "said once: " << log;
}

TEST_F(SysfsBacklightTest, ABrightnessFileThatCannotBeWrittenIsRefused)
{
    // Root writes any file: the panel is tried by a process of another user.
    std::filesystem::permissions(m_device.root(),
        std::filesystem::perms::owner_all | std::filesystem::perms::group_read | std::filesystem::perms::group_exec
            | std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // Read-only for everyone, its owner included, so the check holds for a test run by an ordinary
    // user too. The root folder was opened for reading and passing through, or the other user
    // would fail on the way in and not at this file.
    std::filesystem::permissions(m_device.Host("lcd/brightness"),
        std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    SysfsBacklight panel(Panel("lcd"), 9);
    // The change of user cannot be taken back, so it happens in a child and the test process keeps
    // its rights.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Exit
        // code 2 marks a failed change of user, apart from 1 for a wrong answer by the panel. The
        // child leaves by _exit, which runs none of the destructors and exit handlers it shares
        // with the parent.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        std::string problem;
        bool set = panel.Set(10, problem);
        std::string state;
        bool working = panel.Check(state);
        bool said = problem.find("Permission denied") != std::string::npos
            && state.starts_with("no permission (cannot write brightness");
        ::_exit(!set && !working && said ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code means something only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "refused, and said so";
    EXPECT_EQ(m_device.ReadFile("lcd/brightness"), "200\n");
}

}

/*
 * Feeds profile text and files to the device profile reader and checks both the bindings it yields
 * and the problems it lists. Parse works on text and uses the given name in its messages, Read
 * loads a file and converts it from the device's code page, and Check compares the parsed bindings
 * with what the host has. A bad line does not end the parsing: it becomes a problem with file and
 * line number while the rest is still read, so the tests look at what was kept as well as at what
 * was reported.
 */
#include "platform/devices/DeviceProfile.h"
#include "platform/core/CodePage.h"
#include "platform/devices/TerminalIoctl.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>

namespace {

using ce::DeviceProfile;

// Matches a fragment, so an expectation can leave out the parts of a line that vary, such as
// temporary paths.
bool HasLine(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(DeviceProfile, ATypicalUnitIsReadWholeWithTheCodesLibevdevKnows)
{
    // The text varies the case of section names and keys and the spacing around the equals sign,
    // and it ends its lines with CRLF. None of this may leave a problem behind.
    DeviceProfile profile = DeviceProfile::Parse("unit.ini",
        "; a board with a gpio-keys device\r\n"
        "[Volumes]\r\n"
        "ResidentFlash = /var/lib/terminal/flash\r\n"
        "kaTrip=/run/katrip/\r\n"
        "SDMMC = /media/sd\r\n"
        "\r\n"
        "[backlight]\r\n"
        "sysfs = /sys/class/backlight/lcd\r\n"
        "top_level = 7\r\n"
        "[audio]\r\n"
        "mixer = hw:0\r\n"
        "element = Master\r\n"
        "playback = plughw:0\r\n"
        "[keys]\r\n"
        "device = /dev/input/by-path/platform-gpio-keys-event, name:steering-wheel\r\n"
        "volume_up = KEY_VOLUMEUP\r\n"
        "volume_down = KEY_VOLUMEDOWN\r\n"
        "launcher = KEY_HOMEPAGE\r\n"
        "callservice = BTN_0\r\n"
        "rearcam = SW_LID\r\n");
    EXPECT_TRUE(profile.problems.empty()) << Joined(profile.problems);
    ASSERT_EQ(profile.volumes.size(), 3u);
    // Volumes keep the order and spelling of the file, and a host path keeps its trailing slash.
    EXPECT_EQ(profile.volumes[0].name, u"ResidentFlash");
    EXPECT_EQ(profile.volumes[1].host_path, "/run/katrip/");
    ASSERT_TRUE(profile.backlight);
    EXPECT_EQ(profile.backlight->folder, "/sys/class/backlight/lcd");
    EXPECT_EQ(profile.backlight->top_level, 7);
    ASSERT_TRUE(profile.audio);
    EXPECT_EQ(profile.audio->mixer, "hw:0");
    EXPECT_EQ(profile.audio->element, "Master");
    EXPECT_EQ(profile.audio->playback, "plughw:0");
    // The list is split at the comma and the space after it is dropped. An entry with the prefix
    // name: is accepted although it is not an absolute path.
    EXPECT_EQ(profile.key_devices,
        (std::vector<std::string> { "/dev/input/by-path/platform-gpio-keys-event", "name:steering-wheel" }));
    struct Expected {
        DWORD bit;
        unsigned type;
        unsigned code;
    };
    // The rows stand in the order of the profile's lines, because keys are compared by position.
    // The type matters as much as the code: switches and keys are numbered separately, and SW_LID
    // is 0 among the switches.
    const Expected expected[] = {
        { PIO_EVENT_VOLUME_UP, EV_KEY, KEY_VOLUMEUP },
        { PIO_EVENT_VOLUME_DOWN, EV_KEY, KEY_VOLUMEDOWN },
        { PIO_EVENT_LAUNCHER, EV_KEY, KEY_HOMEPAGE },
        { PIO_EVENT_CALLSERVICE, EV_KEY, BTN_0 },
        { PIO_EVENT_REARCAM, EV_SW, SW_LID },
    };
    // Stops the test on a mismatch, since the loop below indexes profile.keys by the expected
    // count.
    ASSERT_EQ(profile.keys.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(profile.keys[i].bit, expected[i].bit) << profile.keys[i].name;
        EXPECT_EQ(profile.keys[i].type, expected[i].type) << profile.keys[i].name;
        EXPECT_EQ(profile.keys[i].code, expected[i].code) << profile.keys[i].name;
    }
}

TEST(DeviceProfile, WhatCannotBeUnderstoodIsLeftOutWithTheFileTheLineAndTheProblem)
{
    // The last two fields tell what must survive beside the reported problem.
    struct Case {
        const char* text;
        const char* problem;
        bool backlight_kept;
        std::size_t keys_kept;
    };
    const Case cases[] = {
        { "[lights]\nsysfs = /x\n", "p.ini:1: unknown section [lights]", false, 0 },
        { "sysfs = /x\n", "p.ini:1: \"sysfs\" comes before any section", false, 0 },
        { "[backlight]\nsysfs = /x\nbrightness = 3\n", "p.ini:3: unknown key \"brightness\" in [backlight]", true, 0 },
        { "[backlight]\nsysfs = lcd\n", "p.ini:2: sysfs = \"lcd\" is not an absolute host path", false, 0 },
        { "[backlight]\ntop_level = 9\n", "p.ini:1: [backlight] names no sysfs folder", false, 0 },
        { "[backlight]\nsysfs = /x\ntop_level = 300\n", "p.ini:3: top_level = \"300\" is not a level", true, 0 },
        { "[backlight]\nsysfs = /x\ntop_level = -1\n", "p.ini:3: top_level = \"-1\" is not a level", true, 0 },
        { "[keys]\ndevice = /dev/input/event0\nvolume_up = KEY_LOUDER\nlauncher = KEY_HOME\n",
            "p.ini:3: volume_up = \"KEY_LOUDER\" is not the name of a key or a switch", false, 1 },
        { "[keys]\ndevice = /dev/input/event0\nvolume_up = REL_X\n", "p.ini:3: volume_up = \"REL_X\" is not the name",
            false, 0 },
        { "[keys]\ndevice = /dev/input/event0\nhorn = KEY_A\n", "p.ini:3: unknown key \"horn\" in [keys]", false, 0 },
        { "[keys]\nvolume_up = KEY_VOLUMEUP\n", "p.ini:1: [keys] names no device", false, 0 },
        { "[keys]\ndevice = event0\nvolume_up = KEY_VOLUMEUP\n", "p.ini:2: device = \"event0\" is not an absolute",
            false, 0 },
        { "[audio]\nmixer = default\n", "p.ini:1: [audio] needs both mixer and element", false, 0 },
        { "[volumes]\nSD\\MMC = /media/sd\n", "p.ini:2: \"SD\\MMC\" is not the name of a volume", false, 0 },
        { "[backlight\nsysfs = /x\n", "p.ini:1: \"[backlight\" is not a section header", false, 0 },
        { "[backlight]\njust words\n", "p.ini:2: \"just words\" is neither a [section] nor a key = value", false, 0 },
    };
    for (const Case& c : cases) {
        DeviceProfile profile = DeviceProfile::Parse("p.ini", c.text);
        EXPECT_TRUE(HasLine(profile.problems, c.problem)) << c.text << "gave:\n" << Joined(profile.problems);
        EXPECT_EQ(profile.backlight.has_value(), c.backlight_kept) << c.text;
        EXPECT_EQ(profile.keys.size(), c.keys_kept) << c.text;
    }
}

TEST(DeviceProfile, ANamedTwiceSettingKeepsTheLaterValue)
{
    DeviceProfile profile = DeviceProfile::Parse("p.ini",
        "[volumes]\nSDMMC = /a\nsdmmc = /b\n[keys]\ndevice = /d\nlauncher = KEY_HOME\nlauncher = KEY_HOMEPAGE\n");
    ASSERT_EQ(profile.volumes.size(), 1u);
    EXPECT_EQ(profile.volumes[0].host_path, "/b");
    EXPECT_TRUE(HasLine(profile.problems, "p.ini:3: volume sdmmc is named twice"));
    ASSERT_EQ(profile.keys.size(), 1u);
    EXPECT_EQ(profile.keys[0].code, static_cast<unsigned>(KEY_HOMEPAGE));
}

TEST(DeviceProfile, TheFileIsInTheDevicesCodePageAndAnUnreadableOneIsRefused)
{
    testing_support::TempDevice device;
    // The folder name is written in the device's code page and expected back as UTF-8, so the test
    // fails if Read passes the bytes through unconverted.
    std::string folder = ce::AnsiFromWide(u"/media/지도");
    device.WriteFile("unit.ini", "[volumes]\r\nSDMMC = " + folder + "\r\n");
    std::string error;
    auto profile = DeviceProfile::Read(device.Host("unit.ini").string(), error);
    ASSERT_TRUE(profile) << error;
    ASSERT_EQ(profile->volumes.size(), 1u);
    EXPECT_EQ(profile->volumes[0].host_path, "/media/지도") << "host paths are UTF-8";

    EXPECT_FALSE(DeviceProfile::Read(device.Host("missing.ini").string(), error));
    EXPECT_NE(error.find("cannot read the device profile"), std::string::npos) << error;
    EXPECT_NE(error.find("missing.ini"), std::string::npos) << error;
    // On Linux a folder can be opened for reading, so a successful open is not enough to accept
    // the path.
    EXPECT_FALSE(DeviceProfile::Read(device.root().string(), error)) << "a folder";
}

TEST(DeviceProfile, TheCheckSaysOfEachBindingWhetherItWorksAndWhyNot)
{
    testing_support::TempDevice device;
    device.MakeFolder("flash");
    device.MakeFolder("card");
    device.MakeFolder("lcd");
    device.WriteFile("lcd/max_brightness", "255\n");
    device.WriteFile("lcd/brightness", "100\n");
    // This file exists but is of the wrong kind, which Check has to tell apart from a path that is
    // not there.
    device.WriteFile("plain", "");
    // A FIFO is accepted as a key device, so the working case needs no input hardware.
    ASSERT_EQ(::mkfifo(device.Host("keys").c_str(), 0600), 0);
    // The folders "nowhere" and "gone" are not created above, so one volume and one key device are
    // missing.
    DeviceProfile profile = DeviceProfile::Parse("unit.ini",
        "[volumes]\nResidentFlash = " + device.Host("flash").string() + "\nSDMMC = " + device.Host("card").string()
            + "\nkaTrip = " + device.Host("nowhere").string() + "\n[backlight]\nsysfs = " + device.Host("lcd").string()
            + "\n[keys]\ndevice = " + device.Host("keys").string() + ", " + device.Host("plain").string() + ", "
            + device.Host("gone").string() + "\nvolume_up = KEY_VOLUMEUP\n");
    // Starts as true, so the false expected below must come from Check.
    bool all_working = true;
    std::vector<std::string> lines = profile.Check(all_working);
    EXPECT_FALSE(all_working);
    // The card folder is an ordinary one inside the device root, not a mount point, so it works
    // but holds no card. The profile sets no top_level, so the 9 in the backlight line is the
    // default.
    const char* expected[] = {
        "volume ResidentFlash = ",
        "flash: bound and working",
        "card: bound and working, no card (the folder is not a mount point)",
        "nowhere: missing (No such file or directory)",
        "lcd: bound and working (max_brightness 255, top level 9)",
        "keys: bound and working (a FIFO of input records)",
        "plain: wrong type (neither an input device nor a FIFO)",
        "gone: missing (No such file or directory)",
        "key volume_up = KEY_VOLUMEUP: bound",
    };
    for (const char* line : expected)
        EXPECT_TRUE(HasLine(lines, line)) << line << " not in:\n" << Joined(lines);

    DeviceProfile nothing = DeviceProfile::Parse("empty.ini", "; nothing yet\n");
    // all_working is still false from the first check, so Check must set it to true itself when
    // nothing is bound.
    lines = nothing.Check(all_working);
    EXPECT_TRUE(all_working);
    EXPECT_TRUE(HasLine(lines, "empty.ini: names no device; the whole terminal stays simulated"));
}

}

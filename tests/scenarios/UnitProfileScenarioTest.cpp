#include "NullSinkServer.h"
#include "Terminal.h"

#include "platform/core/UniqueFd.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <linux/input.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::kVolumeBar;
using testing_support::NullSinkServer;
using testing_support::SameRegion;

// The sample terminal as a unit sees it through its device profile: the
// keys on an input device (a FIFO of input records), the backlight in a
// folder laid out as the kernel's backlight class, the loudspeaker on the
// "Master" element of a sound server with a null sink, and the SD card at
// a mount point of its own. Only the profile says where they are.
class UnitProfileScenario : public testing_support::TerminalScenario {
protected:
    void SetUp() override
    {
        if (!NullSinkServer::Installed())
            GTEST_SKIP() << "no PulseAudio server on this machine (scripts/setup installs it)";
        m_sound = std::make_unique<NullSinkServer>();
        SetUsageLock();
        ASSERT_EQ(::mkfifo(Unit("keys").c_str(), 0600), 0);
        m_unit.MakeFolder("lcd");
        m_unit.WriteFile("lcd/max_brightness", "100\n");
        m_unit.WriteFile("lcd/brightness", "100\n");
        m_unit.WriteFile("lcd/bl_power", "0\n");
        m_unit.MakeFolder("card");
        // The card is a file system of its own where this machine lets the
        // test mount one; elsewhere its slot stays empty.
        m_card_mounted = ::mount("tmpfs", Unit("card").c_str(), "tmpfs", 0, "size=64m") == 0;
        if (m_card_mounted)
            std::filesystem::copy(m_device.Host("SDMMC"), Unit("card"), std::filesystem::copy_options::recursive);
        m_unit.WriteFile("unit.ini",
            "[volumes]\nSDMMC = " + Unit("card") + "\n[backlight]\nsysfs = " + Unit("lcd")
                + "\n[audio]\nmixer = pulse\nelement = Master\n[keys]\ndevice = " + Unit("keys")
                + "\nvolume_up = KEY_VOLUMEUP\nvolume_down = KEY_VOLUMEDOWN\nlauncher = KEY_HOMEPAGE\n"
                  "callservice = KEY_PHONE\nrearcam = SW_LID\n");
    }

    void TearDown() override
    {
        if (m_card_mounted)
            ::umount2(Unit("card").c_str(), MNT_DETACH);
    }

    std::string Unit(const std::string& name) const { return m_unit.Host(name).string(); }

    void PressAndRelease(unsigned short code) const
    {
        input_event events[4] {};
        events[0] = { {}, EV_KEY, code, 1 };
        events[1] = { {}, EV_SYN, SYN_REPORT, 0 };
        events[2] = { {}, EV_KEY, code, 0 };
        events[3] = { {}, EV_SYN, SYN_REPORT, 0 };
        ce::UniqueFd fifo(::open(Unit("keys").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(fifo) << "the launcher does not read its keys";
        ASSERT_EQ(::write(fifo.get(), events, sizeof events), static_cast<ssize_t>(sizeof events));
    }

    testing_support::TempFolder m_unit { "unit" };
    std::unique_ptr<NullSinkServer> m_sound;
    bool m_card_mounted { false };
};

TEST_F(UnitProfileScenario, TheLauncherDrivesTheUnitsKeysBacklightLoudspeakerAndCard)
{
    const std::string new_map = m_device.ReadFile("SDMMC/kaTrip/VXRoad/Map/KOR_Base.dat");
    const std::string old_map = m_device.ReadFile("ResidentFlash/VXRoad/Map/KOR_Base.dat");
    ASSERT_NE(new_map, old_map);
    StartLauncher(1.0, { "--profile", Unit("unit.ini") });

    // The state file's backlight level 4 of a new terminal: half the panel.
    EXPECT_TRUE(WaitFor([&] { return m_unit.ReadFile("lcd/brightness") == "50"; }))
        << m_unit.ReadFile("lcd/brightness");

    // The new map data came from the card, not from the device root's own
    // SDMMC folder, which the profile put aside.
    std::string flash_map = m_device.ReadFile("ResidentFlash/VXRoad/Map/KOR_Base.dat");
    if (m_card_mounted) {
        EXPECT_EQ(flash_map, new_map) << "the card's map moved into flash";
        EXPECT_FALSE(std::filesystem::exists(Unit("card") + "/kaTrip")) << "and left the card";
    } else {
        EXPECT_EQ(flash_map, old_map) << "an empty slot has no map to give";
        std::printf("the card's part was left out: this machine does not let the test mount a file system\n");
    }

    // A volume key on the input device: the bar shows and the loudspeaker
    // goes from the sample's 8 to 9.
    const std::string level_before = m_sound->Pactl("get-sink-volume terminal");
    ASSERT_NO_FATAL_FAILURE(PressAndRelease(KEY_VOLUMEUP));
    EXPECT_TRUE(WaitFor([&] { return !SameRegion(Screen(), HomeScreen(0, false), kVolumeBar); }, 3000))
        << "the volume bar";
    EXPECT_TRUE(WaitFor([&] { return std::abs(m_sound->SinkVolume() - 58982) <= 1; }))
        << level_before << " then " << m_sound->Pactl("get-sink-volume terminal");

    // The states of the bindings went to the debug output at start.
    std::string log = m_device.DebugLog();
    EXPECT_NE(log.find("Device profile: backlight = " + Unit("lcd") + ": bound and working"), std::string::npos) << log;
    EXPECT_NE(log.find("Device profile: keys device = " + Unit("keys") + ": bound and working"), std::string::npos);
    EXPECT_NE(log.find("Device profile: audio mixer = pulse, element Master: bound and working"), std::string::npos);

    EXPECT_EQ(StopLauncher(SIGTERM), 0);
}

}

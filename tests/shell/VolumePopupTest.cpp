/*
 * These tests drive the volume popup with key messages and a clock moved by hand, and check when
 * its bar shows, when it hides and what the other programs are told. Step sends a key straight to
 * the popup's window; Pass moves the clock and then dispatches what has become due. A step does
 * not set the volume itself, so the tests set it in DeviceSettings and expect that value in the
 * notifications.
 */
#include "../platform/threads/ManualClock.h"
#include "MainWindowFixture.h"

#include "base/MessageCatalogue.h"
#include "platform/window/WindowApi.h"
#include "settings/DeviceSettings.h"
#include "shell/VolumePopup.h"

namespace {

using namespace launcher;
using launcher::settings::DeviceSettings;
using launcher::shell::VolumePopup;
using testing_support::Delivery;
using testing_support::Via;
using testing_support::VolumeTold;

// The volume popup on the hand-driven clock, with the three programs that
// hear of the volume running (hidden) and the settings loaded.
class VolumePopupTest : public testing_support::MainWindowTest {
protected:
    // The popup object exists by now, but its window is made only by Create in the tests, after
    // the settings are loaded and the listeners run.
    VolumePopupTest()
    {
        Configure();
        EXPECT_TRUE(DeviceSettings::Instance().LoadConfiguration(nullptr, nullptr));
        m_programs.Start(u"SDL_ipc", u"VXRoad", true);
        m_programs.Start(u"DMBPLAYER", true);
        m_programs.Start(u"SETUP", true);
    }

    void Step(WPARAM key) { SendMessageW(m_popup.Window(), WM_LAUNCHER_KEY, key, 0); }
    // Moving the clock alone delivers nothing; the timer message reaches the popup when the queue
    // is run.
    void Pass(std::uint64_t milliseconds)
    {
        m_clock.Advance(milliseconds);
        RunUntilIdle();
    }
    // Checks both the real window and the state the popup reports, so the two cannot drift apart
    // unnoticed.
    bool Shown() const { return IsWindowVisible(m_popup.Window()) && m_popup.ShowState() == SW_SHOW; }
    bool Hidden() const { return !IsWindowVisible(m_popup.Window()) && m_popup.ShowState() == SW_HIDE; }
    std::vector<Delivery> Told() const { return OthersReceived({ WM_LAUNCHER_NOTIFY }); }

    testing_support::ManualClock m_clock;
    // Declared after the clock, so it is destroyed while the clock still exists.
    VolumePopup m_popup { nullptr };
};

TEST_F(VolumePopupTest, TwoStepsApartKeepTheBarUntilTwoSecondsAfterTheSecondAndEachShowAndHideTellsTheVolume)
{
    ASSERT_TRUE(m_popup.Create());
    EXPECT_TRUE(Hidden()) << "made visible, then hidden at once";
    DeviceSettings::Instance().SetVolume(7);
    m_programs.Clear();

    Step(KEY_VOLUME_UP);
    RunUntilIdle();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(GetForegroundWindow(), m_popup.Window());
    Pass(1500);
    EXPECT_TRUE(Shown());
    DeviceSettings::Instance().SetVolume(8);
    Step(KEY_VOLUME_DOWN);
    // This is 3499 ms after the first step but 1999 ms after the second, so the first step's timer
    // must have been replaced. One more millisecond completes the two seconds.
    Pass(1999);
    EXPECT_TRUE(Shown()) << "the second step began two seconds anew";
    Pass(1);
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(Told(), VolumeTold(7) + VolumeTold(8) + VolumeTold(8));
    Pass(10000);
    // Three tellings, the two steps and the hiding, to three programs each make nine.
    EXPECT_EQ(Told().size(), 9u) << "the timer fired once";
}

TEST_F(VolumePopupTest, OtherKeyCodesAndOtherTimersChangeNothing)
{
    ASSERT_TRUE(m_popup.Create());
    m_programs.Clear();
    for (WPARAM key : { KEY_CALLSERVICE, KEY_LAUNCHER, KEY_REARCAM, WPARAM { 4 } })
        Step(key);
    // A foreign timer is tried twice: here while the bar is hidden, and below while it is shown.
    SendMessageW(m_popup.Window(), WM_TIMER, 7, 0);
    Pass(3000);
    EXPECT_TRUE(Hidden());
    EXPECT_TRUE(Told().empty());

    Step(KEY_VOLUME_UP);
    SendMessageW(m_popup.Window(), WM_TIMER, 9, 0);
    RunUntilIdle();
    EXPECT_TRUE(Shown()) << "only its own timer hides it";
}

TEST_F(VolumePopupTest, WithoutItsWindowThereIsNoBarAndShowingDoesNothing)
{
    // The class name is taken: the popup cannot be made.
    WNDCLASSW taken {};
    taken.lpfnWndProc = DefWindowProcW;
    taken.lpszClassName = VolumePopup::kClassName;
    ASSERT_NE(RegisterClassW(&taken), 0);
    {
        VolumePopup popup(nullptr);
        EXPECT_FALSE(popup.Create());
        popup.Show(SW_SHOW);
        EXPECT_EQ(popup.ShowState(), SW_HIDE);
        EXPECT_FALSE(popup.HasGauge());
    }
    EXPECT_TRUE(UnregisterClassW(VolumePopup::kClassName, nullptr)) << "the class it did not register is left alone";
}

}

/*
 * Drives the launcher's main window through its messages and checks the effects outside it:
 * volume, popup, foreground window, saved state, message boxes, device requests and log. A typical
 * test configures the device, starts the other programs, creates the window and empties the queue
 * before it acts. Sent messages have been handled on return, while posted ones need RunUntilIdle
 * before the check. Tests that depend on time make a ManualClock before the window and move it by
 * hand.
 */
#include "../platform/threads/ManualClock.h"
#include "DeviceTraceReader.h"
#include "MainWindowFixture.h"

#include "base/MessageCatalogue.h"
#include "datacache/FileInventory.h"
#include "platform/core/CodePage.h"
#include "platform/core/DebugLog.h"
#include "platform/devices/DeviceTrace.h"
#include "platform/window/MessageBoxPolicy.h"
#include "platform/window/WindowApi.h"
#include "programs/ProgramController.h"
#include "programs/ProgramTexts.h"
#include "settings/DeviceSettings.h"
#include "shell/KeyMonitor.h"
#include "ui/ScreenManager.h"

#include <fstream>

namespace {

using namespace launcher;
using launcher::programs::ProgramController;
using launcher::settings::DeviceSettings;
using launcher::shell::KeyMonitor;
using launcher::shell::MiddlewareApi;
using launcher::shell::VolumePopup;
using launcher::ui::ScreenManager;
using testing_support::Delivery;
using testing_support::Via;
using testing_support::VolumeTold;

// How a message travelled is part of the expected value, so a program that is sent a message
// instead of posted it does not match.
Delivery Posted(const char* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Delivery { window, message, wParam, lParam, Via::Post };
}

Delivery Sent(const char* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Delivery { window, message, wParam, lParam, Via::Send };
}

// The device trace as device and request, one line each, from line
// `from` on; the key monitor thread's own waits and reads left out.
std::vector<std::string> DeviceRequests(std::size_t from = 0)
{
    std::vector<std::string> requests;
    std::ifstream in(ce::DeviceTrace::HostPath());
    std::string line;
    for (std::size_t index = 0; std::getline(in, line); ++index) {
        // `from` counts raw trace lines, those of the key monitor's thread included, not entries
        // of the result.
        if (index < from)
            continue;
        auto field = [&line](const std::string& name) {
            std::size_t start = line.find("\"" + name + "\":\"");
            if (start == std::string::npos)
                return std::string();
            // Skips the name and the four characters around it, two quotes, a colon and the
            // value's opening quote: for "device" that is 6 + 4 = 10. Values without quotes, such
            // as numbers, are not found and give an empty string.
            start += name.size() + 4;
            return line.substr(start, line.find('"', start) - start);
        };
        std::string device = field("device");
        std::string request = field("request");
        // These requests come from another thread, so their number and place in the trace vary
        // from run to run. Opening and closing PIO1 stay in, as their order is checked.
        bool worker = (device == "PIO1:" && (request == "ioctl" || request == "read")) || device == "CAM1:";
        if (!worker)
            requests.push_back(device + " " + request);
    }
    return requests;
}

// Inside these tests the plain name MainWindow means this fixture; the launcher's class has to be
// written shell::MainWindow.
class MainWindow : public testing_support::MainWindowTest {
protected:
    // The three programs that hear of the volume, hidden.
    void StartVolumeListeners()
    {
        // This window has the class SDL_ipc and the title VXRoad, and VolumeTold lists it under
        // its title. The other two are started with a class name alone.
        m_programs.Start(u"SDL_ipc", u"VXRoad", true);
        m_programs.Start(u"DMBPLAYER", true);
        m_programs.Start(u"SETUP", true);
    }

    // The error texts the call program was sent, in UTF-8.
    std::vector<std::string> CallProgramTexts() const
    {
        // The log grows until m_programs.Clear(), so a later call returns the earlier texts again,
        // followed by the new ones. The bytes arrive in the ANSI code page and go through wide
        // text to UTF-8.
        std::vector<std::string> texts;
        for (const auto& received : m_programs.Log({ WM_COPYDATA })) {
            if (received.window == "Quilmet" && received.copy_kind == COPYDATA_ERROR_TEXT)
                texts.push_back(ce::Utf8FromWide(ce::WideFromAnsi(received.copy_bytes)));
        }
        return texts;
    }

    unsigned Volume() { return DeviceSettings::Instance().GetVolume(); }
    std::vector<Delivery> Told() const { return OthersReceived({ WM_LAUNCHER_NOTIFY }); }
};

TEST_F(MainWindow, CreationBuildsEverythingInOrderAndDestructionTearsItDownInOrder)
{
    Configure();
    InstallMiddleware(MIDDLEWARE_LIBRARY);
    // Started visible, so that the check below shows that the launcher hid it.
    HWND task_bar = m_programs.Start(u"HHTaskBar", u"", false);
    CreateMainWindow();
    ASSERT_TRUE(Main());
    RunUntilIdle();

    EXPECT_FALSE(IsWindowVisible(task_bar));
    EXPECT_EQ(ScreenManager::Instance()->MainWindow(), Main());
    EXPECT_NE(ScreenManager::Instance()->HomeScreen(), nullptr);
    EXPECT_EQ(ProgramController::Instance()->MainWindow(), Main());
    EXPECT_EQ(DeviceSettings::Instance().MainWindow(), Main());
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/Quilmet/Launcher/version.ini"), "version v1.1.10");
    EXPECT_EQ(Launcher().RegisteredMessages(),
        (std::vector<UINT> { RegisterWindowMessageW(u"WM_M2MNET_BROADCAST"), RegisterWindowMessageW(u"WM_POWER_OFF"),
            RegisterWindowMessageW(u"WM_POWER_MODE_CHANGE") }));
    EXPECT_EQ(Launcher().Keys().RunState(), KeyMonitor::kRunning);
    EXPECT_NE(Launcher().MiddlewareClient(), MiddlewareApi::kNoClient);
    const VolumePopup* popup = Launcher().Popup();
    ASSERT_TRUE(popup && popup->Window());
    EXPECT_EQ(FindWindowW(u"VOLWND", u"VOLUMEBAR"), popup->Window());
    EXPECT_FALSE(IsWindowVisible(popup->Window()));
    EXPECT_EQ(popup->ShowState(), SW_HIDE);
    RECT place {};
    GetWindowRect(popup->Window(), &place);
    // The bar is 546 - 234 = 312 wide and 470 - 420 = 50 high, and ends 10 above the bottom of the
    // 480 high main window.
    EXPECT_EQ(place.left, 234);
    EXPECT_EQ(place.top, 420);
    EXPECT_EQ(place.right, 546);
    EXPECT_EQ(place.bottom, 470);

    // Marked after creation, so that just a save during the teardown counts.
    MarkStateUnwritten();
    // Posting the message runs the launcher's teardown but leaves the window itself alive, unlike
    // DestroyWindow. That is why Launcher() can still be asked below about its key monitor,
    // middleware and popup.
    Post(WM_DESTROY, 0, 0);
    EXPECT_EQ(RunUntilIdle(), 0);
    EXPECT_TRUE(StateWritten());
    EXPECT_FALSE(DeviceSettings::Exists());
    EXPECT_EQ(Launcher().Keys().RunState(), KeyMonitor::kLeft);
    EXPECT_FALSE(Launcher().Middleware().Loaded());
    EXPECT_FALSE(Launcher().Popup()->HasGauge());
    EXPECT_TRUE(IsWindow(Main())) << "the window itself stays until the loop has ended";

    // The settings apply the saved state (volume, backlight), the
    // middleware registers the window, the key monitor opens its driver;
    // at the end the state is saved (with the backlight read), the key
    // monitor closes its driver, and the middleware lets the client go.
    const std::vector<std::string> creation = { "waveout0 set_volume", "BKL1: open", "BKL1: ioctl", "BKL1: close",
        "middleware register_client", "PIO1: open" };
    const std::vector<std::string> destruction
        = { "BKL1: open", "BKL1: ioctl", "BKL1: close", "PIO1: close", "middleware deregister_client" };
    // The whole trace is compared, from the first line on, so an additional request fails the test
    // as much as a missing or misplaced one.
    std::vector<std::string> expected = creation;
    expected.insert(expected.end(), destruction.begin(), destruction.end());
    EXPECT_EQ(DeviceRequests(), expected);
}

TEST_F(MainWindow, WithoutTheConfigurationTheUserIsToldAndTheLoopEndsWithCode18AndNothingIsStarted)
{
    testing_support::ManualClock clock;
    // The call program is there to receive messages, so the empty log at the end means that
    // nothing was sent, not that nobody listened.
    m_programs.Start(u"Quilmet", true);
    CreateMainWindow();
    // Configure was not called, so config.ini is missing. Creation still runs to its end, and the
    // exit code arrives by a quit message.
    EXPECT_EQ(RunUntilIdle(), 18);
    std::vector<ce::MessageBoxPolicy::Record> boxes = ce::MessageBoxPolicy::History();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, Main());
    EXPECT_EQ(ce::Utf8FromWide(boxes[0].caption), "오류");
    EXPECT_EQ(ce::Utf8FromWide(boxes[0].text), "시스템 설정 파일을 찾을 수 없습니다.");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(ScreenManager::Instance()->HomeScreen(), nullptr) << "no home screen";
    EXPECT_FALSE(m_device.Exists("ResidentFlash/Quilmet/Launcher/version.ini"));
    // The rest is made all the same.
    EXPECT_EQ(Launcher().RegisteredMessages().size(), 3u);
    EXPECT_NE(Launcher().Popup()->Window(), nullptr);

    // Neither the navigation program nor the call program is asked for.
    m_programs.Clear();
    // The navigation program is due after 3 s and the call program after 30 s, as the timer test
    // below shows, so waiting out the later one covers both.
    clock.Advance(shell::MainWindow::kCallProgramDelay);
    RunUntilIdle();
    EXPECT_TRUE(m_programs.Log().empty());
}

TEST_F(MainWindow, TimersStartTheNavigationProgramAndTheCallProgramOnceAndTheTpegPlayerEachMinuteWhileTheSoundIsOn)
{
    testing_support::ManualClock clock;
    Configure();
    HWND call_program = m_programs.Start(u"Quilmet", true);
    CreateMainWindow();
    RunUntilIdle();
    // Neither the navigation program nor the DMB player can start on this
    // host: the call program hears of each attempt.
    auto pass = [&](std::uint64_t milliseconds) {
        // Returns the texts since the start of the test, not those of this step, so the expected
        // lists below keep growing.
        clock.Advance(milliseconds);
        RunUntilIdle();
        return CallProgramTexts();
    };
    const std::string navigation = ce::Utf8FromWide(programs::error_texts::kNavigationFailed);
    const std::string dmb = ce::Utf8FromWide(programs::error_texts::kDmbFailed);

    // Checks both sides of each limit: nothing at 2999 ms, the navigation attempt at 3000, no
    // change of the front at 29999, the call program in front at 30000, and the first DMB attempt
    // at 60000.
    EXPECT_TRUE(pass(2999).empty());
    EXPECT_EQ(pass(1), (std::vector<std::string> { navigation }));
    EXPECT_NE(GetForegroundWindow(), call_program);
    pass(26999);
    EXPECT_NE(GetForegroundWindow(), call_program);
    pass(1);
    EXPECT_EQ(GetForegroundWindow(), call_program) << "brought up after 30 s";
    EXPECT_EQ(pass(30000), (std::vector<std::string> { navigation, dmb })) << "the first minute";

    Send(WM_LAUNCHER_MUTE, 0, 0);
    // Time runs from 60 s to 180 s here. The attempts due at 120 s and 180 s are left out, so the
    // count stays at one navigation and one DMB text.
    EXPECT_EQ(pass(120000).size(), 2u) << "silent while muted; timers 2 and 3 fired once";
    Send(WM_LAUNCHER_UNMUTE, 0, 0);
    // The minute that ends at 240 s brings one more DMB text; the two missed while muted are not
    // made up for.
    EXPECT_EQ(pass(60000), (std::vector<std::string> { navigation, dmb, dmb }));
}

TEST_F(MainWindow, MuteAndUnmuteSetTheVolumeAndTellTheDmbPlayerButWriteNoStateAndNotifyNobody)
{
    Configure();
    StartVolumeListeners();
    // A second DMB window whose name differs from the listener DMBPLAYER in case. The volume
    // commands are expected at this one, while the listeners must get nothing.
    m_programs.Start(u"DMBPlayer", true);
    CreateMainWindow();
    RunUntilIdle();
    // Set before the mark and before the log is cleared, so that this change's own save and
    // messages do not count.
    DeviceSettings::Instance().SetVolume(7);
    MarkStateUnwritten();
    m_programs.Clear();

    Send(WM_LAUNCHER_MUTE, 0, 0);
    RunUntilIdle();
    EXPECT_EQ(Volume(), 0u);
    EXPECT_FALSE(Launcher().SoundOn());
    // Muting leaves the saved volume at 7 while the volume in use is 0; unmuting returns to that
    // 7.
    EXPECT_EQ(DeviceSettings::Instance().GetSavedVolume(), 7);
    Send(WM_LAUNCHER_UNMUTE, 0, 0);
    RunUntilIdle();
    EXPECT_EQ(Volume(), 7u);
    EXPECT_TRUE(Launcher().SoundOn());

    EXPECT_EQ(OthersReceived({ WM_LAUNCHER_COMMAND, WM_LAUNCHER_NOTIFY }),
        (std::vector<Delivery> { Posted("DMBPlayer", WM_LAUNCHER_COMMAND, CMD_SET_VOLUME, 0),
            Posted("DMBPlayer", WM_LAUNCHER_COMMAND, CMD_SET_VOLUME, 7) }));
    EXPECT_FALSE(StateWritten());
}

TEST_F(MainWindow, ThePowerModeChangeWithItsSavingValueWritesTheStateAndTheOtherRegisteredMessagesDoNothing)
{
    Configure();
    CreateMainWindow();
    RunUntilIdle();
    struct Case {
        const WCHAR* name;
        LPARAM lParam;
        bool written;
    };
    // The value 1000 is checked against its neighbour 999 and against 0. Sending 1000 with the
    // other two messages shows that the value alone does not cause a save.
    const Case cases[] = {
        { u"WM_POWER_MODE_CHANGE", 1000, true },
        { u"WM_POWER_MODE_CHANGE", 999, false },
        { u"WM_POWER_MODE_CHANGE", 0, false },
        { u"WM_POWER_OFF", 1000, false },
        { u"WM_M2MNET_BROADCAST", 1000, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ce::Utf8FromWide(c.name) + " " + std::to_string(c.lParam));
        // Marked anew for each case, or the save of the first would make the later ones look
        // written.
        MarkStateUnwritten();
        // Registering a name again gives the number it already has, so this is the message the
        // launcher registered at creation.
        Send(RegisterWindowMessageW(c.name), 0, c.lParam);
        RunUntilIdle();
        EXPECT_EQ(StateWritten(), c.written);
    }
}

TEST_F(MainWindow, TheLauncherKeyCarriesOut106TwiceOnceDirectlyAndOnceThroughTheBroadcast)
{
    Configure();
    m_programs.Start(u"VxRoad", true);
    HWND other = m_programs.Start(u"Other", false);
    CreateMainWindow();
    RunUntilIdle();
    // Another program is put in front first, so that the key has something to change.
    SetForegroundWindow(other);
    m_programs.Clear();

    Send(WM_LAUNCHER_KEY, KEY_LAUNCHER, 0);
    RunUntilIdle();
    EXPECT_EQ(GetForegroundWindow(), Main());
    // The command is sent to both programs, but the notification is posted to VxRoad alone. It
    // comes twice because the launcher acts once on the key and once more on its own broadcast.
    EXPECT_EQ(OthersReceived({ WM_LAUNCHER_COMMAND, WM_LAUNCHER_NOTIFY }),
        (std::vector<Delivery> { Sent("Other", WM_LAUNCHER_COMMAND, CMD_LAUNCHER_TO_FRONT, 0),
            Sent("VxRoad", WM_LAUNCHER_COMMAND, CMD_LAUNCHER_TO_FRONT, 0),
            Posted("VxRoad", WM_LAUNCHER_NOTIFY, NOTIFY_LAUNCHER_FRONT, 0),
            Posted("VxRoad", WM_LAUNCHER_NOTIFY, NOTIFY_LAUNCHER_FRONT, 0) }));
}

TEST_F(MainWindow, KeyCodesRunTheCallServiceItemStepTheVolumeOrDoNothing)
{
    Configure();
    m_programs.Start(u"Quilmet", true);
    CreateMainWindow();
    RunUntilIdle();
    DeviceSettings::Instance().SetVolume(5);

    m_programs.Clear();
    Send(WM_LAUNCHER_KEY, KEY_CALLSERVICE, 0);
    RunUntilIdle();
    // The values 1 and 2 are the wparam and lparam that Configure writes for the "callservice"
    // item.
    EXPECT_EQ(OthersReceived({ kCallServiceMessage }),
        (std::vector<Delivery> { Posted("Quilmet", kCallServiceMessage, 1, 2) }));

    // Send returns with the popup shown and the step still in the queue, so the volume is 5 until
    // RunUntilIdle makes it 6.
    Send(WM_LAUNCHER_KEY, KEY_VOLUME_UP, 0);
    EXPECT_EQ(Launcher().Popup()->ShowState(), SW_SHOW) << "shown before the step is carried out";
    EXPECT_EQ(Volume(), 5u);
    RunUntilIdle();
    EXPECT_EQ(Volume(), 6u);
    // Two keys before the queue runs are two steps, not one: 6 goes down to 4.
    Send(WM_LAUNCHER_KEY, KEY_VOLUME_DOWN, 0);
    Send(WM_LAUNCHER_KEY, KEY_VOLUME_DOWN, 0);
    RunUntilIdle();
    EXPECT_EQ(Volume(), 4u);

    m_programs.Clear();
    for (WPARAM code : { 4, 6, 39, 41, 106 })
        Send(WM_LAUNCHER_KEY, code, 0);
    RunUntilIdle();
    // The log is read without a filter, so a message of another kind would fail this too.
    EXPECT_TRUE(m_programs.Log().empty());
    EXPECT_EQ(Volume(), 4u);
}

TEST_F(MainWindow, ExtendingTheVolumeBarKeepsAShownBarTwoSecondsMoreAndShowsNoHiddenOne)
{
    testing_support::ManualClock clock;
    Configure();
    CreateMainWindow();
    RunUntilIdle();
    const VolumePopup& popup = *Launcher().Popup();

    Send(WM_VOLUMEBAR_EXTEND, 0, 0);
    RunUntilIdle();
    EXPECT_EQ(popup.ShowState(), SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(popup.Window()));

    PressVolumeKey(clock, KEY_VOLUME_UP);
    clock.Advance(1500);
    RunUntilIdle();
    Send(WM_VOLUMEBAR_EXTEND, 0, 0);
    // The two seconds count from the extension, not from the key: with 1500 ms gone before it, the
    // bar is still shown at 1500 + 1999 = 3499 ms and hidden at 3500.
    clock.Advance(1999);
    RunUntilIdle();
    EXPECT_TRUE(IsWindowVisible(popup.Window()));
    clock.Advance(1);
    RunUntilIdle();
    EXPECT_EQ(popup.ShowState(), SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(popup.Window()));
}

TEST_F(MainWindow, HidingTheVolumeBarGivesTheFrontBackAndOnlyTheLauncherInFrontTellsTheVolumeOnceMore)
{
    testing_support::ManualClock clock;
    Configure();
    StartVolumeListeners();
    HWND other = m_programs.Start(u"Other", false);
    CreateMainWindow();
    RunUntilIdle();
    DeviceSettings::Instance().SetVolume(5);
    // The volume goes up by one in each round, from 5 to 6 and then to 7, so the expected messages
    // are built from the volume read after the step.
    for (bool launcher_in_front : { true, false }) {
        SCOPED_TRACE(launcher_in_front ? "the launcher in front" : "another program in front");
        HWND front = launcher_in_front ? Main() : other;
        SetForegroundWindow(front);
        RunUntilIdle();
        PressVolumeKey(clock, KEY_VOLUME_UP);
        RunUntilIdle();
        EXPECT_EQ(GetForegroundWindow(), Launcher().Popup()->Window());
        // Drops what the step itself told the programs; what follows comes from hiding the bar.
        m_programs.Clear();

        clock.Advance(VolumePopup::kShownTime);
        RunUntilIdle();
        EXPECT_EQ(GetForegroundWindow(), front);
        const LPARAM volume = static_cast<LPARAM>(Volume());
        // The launcher's focus sends the volume to the three programs (404).
        EXPECT_EQ(Told(), launcher_in_front ? VolumeTold(volume) + VolumeTold(volume) : VolumeTold(volume));
    }
}

TEST_F(MainWindow, AModemStatusShowsItsAntennaLevelAndOtherOrShortRecordsAreIgnored)
{
    Configure();
    CreateMainWindow();
    RunUntilIdle();
    auto level = [] { return ScreenManager::Instance()->HomeScreen()->AntennaLevel(); };
    // The size is passed apart from the data, so a record can claim fewer bytes than it has or
    // come without data. The record may live on the stack because Send returns after it was
    // handled.
    auto report = [this](ULONG_PTR kind, const void* data, DWORD size) {
        COPYDATASTRUCT record { kind, size, const_cast<void*>(data) };
        Send(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    };
    const float weak[2] = { -100.0f, -10.0f };
    const float strong[2] = { -60.0f, -11.5f };
    report(COPYDATA_MODEM_STATUS, weak, sizeof weak);
    EXPECT_EQ(level(), 3);
    // A full record is two floats, 8 bytes; this one claims 4. The rejected records carry the
    // strong values, or none, so one taken by mistake would show as a change from 3 to 6.
    report(COPYDATA_MODEM_STATUS, strong, 4);
    report(COPYDATA_MODEM_STATUS, nullptr, sizeof strong);
    report(COPYDATA_ERROR_TEXT, strong, sizeof strong);
    report(9990, strong, sizeof strong);
    EXPECT_EQ(level(), 3);
    report(COPYDATA_MODEM_STATUS, strong, sizeof strong);
    EXPECT_EQ(level(), 6);
}

TEST_F(MainWindow, TheBackupTriggerCopiesChangedNavigationDataBackToFlashAndLogsBothSides)
{
    Configure();
    m_device.WriteFile("kaTrip/VXRoad/map.dat", "old");
    m_device.WriteFile("ResidentFlash/VXRoad/map.dat", "old");
    // The inventory is taken while both copies hold "old". It is what the backup compares against,
    // so it has to come before the change below.
    datacache::GatherFileInfo(m_application.boot_inventory, u"\\kaTrip");
    CreateMainWindow();
    RunUntilIdle();
    // The new content differs in length too, 5 bytes against 3, so the change does not show in the
    // file's time alone.
    m_device.WriteFile("kaTrip/VXRoad/map.dat", "newer");
    // The log may already hold text from before; reading starts at this size, so just the backup's
    // own lines are searched.
    auto logged = std::filesystem::file_size(ce::DebugLog::HostPath());

    Send(WM_LAUNCHER_BACKUP, 0, 0);
    EXPECT_EQ(m_device.ReadFile("ResidentFlash/VXRoad/map.dat"), "newer");
    std::ifstream log(ce::DebugLog::HostPath());
    log.seekg(static_cast<std::streamoff>(logged));
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Ready to Backup"), std::string::npos);
    EXPECT_NE(text.find("Gathered File count is [1] -> Checked"), std::string::npos) << text;
}

}

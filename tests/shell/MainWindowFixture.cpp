/*
 * Sets up one launcher main window inside the test process and takes it down again, so that tests
 * can drive it with messages and look at the results. The constructor installs the terminal's
 * devices, Configure writes the files the launcher reads, and CreateMainWindow or StartUp then
 * makes the window. RunUntilIdle lets posted work happen before a test checks the state file, the
 * popup or what other programs got. EndMainWindow also releases process-wide objects, because the
 * next test may share the process.
 */
#include "MainWindowFixture.h"

#include "base/MessageCatalogue.h"
#include "platform/core/CodePage.h"
#include "platform/devices/MainModule.h"
#include "platform/devices/TerminalDevices.h"
#include "platform/window/MessageBoxPolicy.h"
#include "platform/window/WindowApi.h"
#include "programs/ProgramController.h"
#include "settings/DeviceSettings.h"
#include "shell/ProgramResources.h"
#include "shell/StartUp.h"
#include "ui/ScreenManager.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace testing_support {

using launcher::programs::ProgramController;
using launcher::settings::DeviceSettings;
using launcher::ui::ScreenManager;

namespace {

constexpr const WCHAR* kMainClass = u"LAUNCHER";
// Marks the state file as not written by the launcher.
const std::string kUnwritten(9, '\xEE');

}

std::vector<Delivery> VolumeTold(LPARAM level)
{
    return {
        Delivery { "VXRoad", launcher::WM_LAUNCHER_NOTIFY, launcher::NOTIFY_VOLUME, level, Via::Post },
        Delivery { "DMBPLAYER", launcher::WM_LAUNCHER_NOTIFY, launcher::NOTIFY_VOLUME, level, Via::Post },
        Delivery { "SETUP", launcher::WM_LAUNCHER_NOTIFY, launcher::NOTIFY_VOLUME, level, Via::Post },
    };
}

// Taking `first` by value gives the sum its own storage, so neither operand changes and a list can
// be added to itself. Tests in other namespaces find this operator through Delivery, the vector's
// element type.
std::vector<Delivery> operator+(std::vector<Delivery> first, const std::vector<Delivery>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

MainWindowTest::MainWindowTest()
{
    ce::TerminalDevices::Install();
    ce::MainModule::SetFileName(u"");
    ce::MessageBoxPolicy::Reset();
    // The DMB player is installed, so that its item is kept; it is no
    // program of this host, so it never starts.
    m_device.WriteFile("ResidentFlash/DMB/DMBPlayer.exe", "");
}

MainWindowTest::~MainWindowTest()
{
    // Belongs in the destructor's body: the window was given a pointer to m_application and its
    // teardown saves state to the device, and both members are gone once the body has ended.
    EndMainWindow();
    ce::MessageBoxPolicy::Reset();
}

void MainWindowTest::EndMainWindow()
{
    // IsWindow is false for null and for a window already destroyed, so this may run before a
    // window was made or a second time.
    if (IsWindow(m_main))
        DestroyWindow(m_main);
    m_main = nullptr;
    // A class cannot be unregistered while it has a window, so this follows DestroyWindow. A class
    // left behind would make the next registration fail.
    UnregisterClassW(kMainClass, nullptr);
    ProgramController::Release();
    ScreenManager::Release();
    DeviceSettings::Release();
    RunUntilIdle();
}

void MainWindowTest::Configure(const std::string& extra_settings) const
{
    // The section "setting" comes last so that the extra lines fall into it; they bring their own
    // line ends. Its path names the same file as kStateFile, which is how StateWritten can watch
    // the launcher's saves.
    m_device.WriteFile(std::string(kLauncherFolder) + "config.ini",
        "[path]\r\nnandflash=\\ResidentFlash\r\n"
        "[run]\r\nquilmet=\\ResidentFlash\\Quilmet\\Quilmet.exe\r\nkatrip=\\ResidentFlash\\VXRoad\\VXRoad.exe\r\n"
        "[setting]\r\ncompany=1\r\npath=\\ResidentFlash\\state.dat\r\n"
            + extra_settings);
    m_device.WriteFile(std::string(kLauncherFolder) + "launcher.dat",
        "[0]\r\ntitle=callservice\r\naction=message\r\nexetitle=Quilmet\r\nmessage="
            + std::to_string(kCallServiceMessage)
            + "\r\nwparam=1\r\nlparam=2\r\n"
              "[1]\r\ntitle=dmb\r\naction=excute\r\nexepath=\\ResidentFlash\\DMB\\DMBPlayer.exe\r\n"
              "exetitle=DMBPLAYER\r\nenable=1\r\n");
}

void MainWindowTest::RemoveConfiguration() const
{
    std::filesystem::remove(m_device.Host(std::string(kLauncherFolder) + "config.ini"));
}

void MainWindowTest::InstallMiddleware(const std::string& library) const
{
    // Throws if the target exists, so one library fits per test. No folder is made here; the
    // launcher's folder has to be there first.
    std::filesystem::copy_file(library, m_device.Host(std::string(kLauncherFolder) + "MiddleWare.dll"));
}

HWND MainWindowTest::CreateMainWindow()
{
    m_application.instance = nullptr;
    EXPECT_NE(launcher::shell::RegisterMainWindowClass(nullptr, kMainClass), 0);
    // The last argument reaches the window procedure with the creation messages. Creation runs
    // before this call returns, so m_application.main_window is filled in too late for it.
    m_main = CreateWindowExW(
        0, kMainClass, u"Launcher", WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr, nullptr, &m_application);
    m_application.main_window = m_main;
    return m_main;
}

void MainWindowTest::PressVolumeKey(ManualClock& clock, WPARAM key) const
{
    std::atomic<bool> handled { false };
    // Send blocks this thread while the window waits on the manual clock, so a second thread has
    // to move the time. The clock may pass more than one pause before `handled` is seen; after the
    // join it stands still again.
    std::thread time([&] {
        while (!handled) {
            clock.Advance(launcher::shell::MainWindow::kVolumeStepPause);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    Send(launcher::WM_LAUNCHER_KEY, key, 0);
    handled = true;
    time.join();
}

bool MainWindowTest::StartUp()
{
    launcher::shell::RegisterProgramResources();
    bool started = launcher::shell::InitInstance(m_application, ce::MainModule::Handle(), SW_SHOW);
    m_main = m_application.main_window;
    return started;
}

int MainWindowTest::RunUntilIdle()
{
    int quit = -1;
    while (true) {
        // The other programs tell their posted messages from sent ones
        // while they dispatch them; a quit message stops them.
        m_programs.RunUntilIdle();
        MSG msg;
        // Looks without removing, so a message still waiting is left for the next round's
        // dispatch. With a quit message taken out below, the loop goes on: work queued behind it
        // is still done, and the last of several exit codes is returned.
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
            return quit;
        if (msg.message == WM_QUIT) {
            PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
            quit = static_cast<int>(msg.wParam);
            m_quit_code = quit;
        }
    }
}

void MainWindowTest::MarkStateUnwritten() const
{
    m_device.WriteFile(kStateFile, kUnwritten);
}

bool MainWindowTest::StateWritten() const
{
    // Compares bytes, not file times, so a save right after the mark is noticed too.
    return m_device.ReadFile(kStateFile) != kUnwritten;
}

std::optional<std::string> MainWindowTest::PopupText() const
{
    ScreenManager* screens = ScreenManager::Instance();
    // A closed popup gives nullopt, an open one without text an empty string. The screen manager
    // must exist, so a window has to be made first.
    if (!screens->Popup())
        return std::nullopt;
    return ce::Utf8FromWide(screens->Popup()->Text());
}

std::vector<Delivery> MainWindowTest::OthersReceived(std::initializer_list<UINT> messages) const
{
    std::vector<Received> others;
    for (const Received& received : m_programs.Log(messages)) {
        if (received.hwnd != m_main)
            others.push_back(received);
    }
    return Deliveries(others);
}

}

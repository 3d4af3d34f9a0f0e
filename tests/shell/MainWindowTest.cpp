#include "DeviceTraceReader.h"
#include "MainWindowFixture.h"
#include "../platform/threads/ManualClock.h"

#include "platform/core/CodePage.h"
#include "platform/devices/DeviceTrace.h"
#include "platform/window/MessageBoxPolicy.h"
#include "platform/window/WindowApi.h"
#include "programs/ProgramController.h"
#include "programs/ProgramTexts.h"
#include "settings/DeviceSettings.h"
#include "shell/KeyMonitor.h"
#include "shell/MessageCatalogue.h"
#include "ui/ScreenManager.h"

#include <fstream>

namespace {

using namespace launcher;
using launcher::programs::ProgramController;
using launcher::shell::KeyMonitor;
using launcher::shell::MiddlewareApi;
using launcher::shell::VolumePopup;
using launcher::ui::ScreenManager;
using testing_support::Delivery;
using testing_support::Via;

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
        if (index < from)
            continue;
        auto field = [&line](const std::string& name) {
            std::size_t start = line.find("\"" + name + "\":\"");
            if (start == std::string::npos)
                return std::string();
            start += name.size() + 4;
            return line.substr(start, line.find('"', start) - start);
        };
        std::string device = field("device");
        std::string request = field("request");
        bool worker = (device == "PIO1:" && (request == "ioctl" || request == "read")) || device == "CAM1:";
        if (!worker)
            requests.push_back(device + " " + request);
    }
    return requests;
}

class MainWindow : public testing_support::MainWindowTest {
protected:
    // The three programs that hear of the volume, hidden.
    void StartVolumeListeners()
    {
        m_programs.Start(u"SDL_ipc", u"VXRoad", true);
        m_programs.Start(u"DMBPLAYER", true);
        m_programs.Start(u"SETUP", true);
    }

    // The error texts the call program was sent, in UTF-8.
    std::vector<std::string> CallProgramTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& received : m_programs.Log({ WM_COPYDATA })) {
            if (received.window == "Quilmet" && received.copy_kind == COPYDATA_ERROR_TEXT)
                texts.push_back(ce::Utf8FromWide(ce::WideFromAnsi(received.copy_bytes)));
        }
        return texts;
    }

    unsigned Volume() { return DeviceSettings::Instance().GetVolume(); }
};

TEST_F(MainWindow, CreationBuildsEverythingInOrderAndDestructionTearsItDownInOrder)
{
    Configure();
    InstallMiddleware(MIDDLEWARE_LIBRARY);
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
    EXPECT_EQ(place.left, 234);
    EXPECT_EQ(place.top, 420);
    EXPECT_EQ(place.right, 546);
    EXPECT_EQ(place.bottom, 470);

    MarkStateUnwritten();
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
    const std::vector<std::string> destruction = { "BKL1: open", "BKL1: ioctl", "BKL1: close", "PIO1: close",
        "middleware deregister_client" };
    std::vector<std::string> expected = creation;
    expected.insert(expected.end(), destruction.begin(), destruction.end());
    EXPECT_EQ(DeviceRequests(), expected);
}

}

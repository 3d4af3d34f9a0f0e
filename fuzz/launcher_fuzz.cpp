// The launcher's main window under messages from another program: any
// message number of the program's range, with any wParam and lParam, posted,
// sent, or sent as SendNotifyMessage, and WM_COPYDATA records of any kind
// and bytes, all marked as coming from outside as the display marks them.
// The launcher must not crash, hang or write outside its device; what one
// input sets off is bounded.
//
// Input: records of 12 bytes, at most kMaxRecords of them: a selector (below
// 0x80 one of the launcher's own messages, else a number of the program's
// range), the way it is delivered, a 16-bit number, wParam and lParam. A
// WM_COPYDATA record takes its bytes from what follows it.

#include "FuzzRoot.h"
#include "base/MessageCatalogue.h"
#include "platform/devices/MainModule.h"
#include "platform/devices/TerminalDevices.h"
#include "platform/window/ForeignMessages.h"
#include "platform/window/MessageBoxPolicy.h"
#include "platform/window/WindowApi.h"
#include "programs/ProgramController.h"
#include "settings/DeviceSettings.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"
#include "shell/ProgramResources.h"
#include "ui/ScreenManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using launcher::shell::MainWindow;

constexpr const WCHAR* kMainClass = u"LAUNCHER";
constexpr std::size_t kRecordSize = 12;
constexpr std::size_t kMaxRecords = 8;
constexpr std::size_t kMaxCopyDataBytes = 64;
// Far more than any input sets off; a launcher that keeps posting itself
// messages past it is stuck.
constexpr int kMaxDispatched = 10000;

constexpr UINT kOwnMessages[] = {
    launcher::WM_LAUNCHER_COMMAND,
    launcher::WM_LAUNCHER_NOTIFY,
    launcher::WM_VOLUMEBAR_EXTEND,
    launcher::WM_LAUNCHER_REQUEST,
    launcher::WM_LAUNCHER_ACTION,
    launcher::WM_SCREEN_REQUEST,
    launcher::WM_SCREEN_STATE,
    launcher::WM_PROGRAM_QUIT,
    launcher::WM_STORAGE_EVENT,
    launcher::WM_SCREEN_NOTIFY,
    launcher::WM_KEY_WAKEUP,
    launcher::WM_LAUNCHER_BACKUP,
    launcher::WM_LAUNCHER_MUTE,
    launcher::WM_LAUNCHER_UNMUTE,
    launcher::WM_LAUNCHER_KEY,
    launcher::WM_SDCARD_ERROR,
    WM_COPYDATA,
    WM_TIMER,
    WM_LBUTTONDOWN,
    WM_LBUTTONUP,
};

// The launcher on the fuzz root: its files as on the sample terminal, and
// its main window made as start-up makes it; made again whenever an input
// ended it.
class Launcher {
public:
    static Launcher& Get()
    {
        // Kept by the thread: the host layer lets the windows of a thread
        // go when the thread ends, before the objects of the program go, and
        // the launcher must end its own way first, stopping its key monitor.
        thread_local Launcher launcher;
        return launcher;
    }

    ~Launcher() { End(); }

    HWND Window()
    {
        if (!IsWindow(m_main)) {
            End();
            Create();
        }
        return m_main;
    }

    // The registered messages' numbers, which another program reaches the
    // launcher by.
    std::vector<UINT> Registered() const { return MainWindow::Of(m_main)->RegisteredMessages(); }

private:
    Launcher()
    {
        const fuzzing::FuzzRoot& root = fuzzing::FuzzRoot::Get();
        const std::string folder = "ResidentFlash/Quilmet/Launcher/";
        root.Put(folder + "config.ini",
            "[path]\r\nnandflash=\\ResidentFlash\r\n"
            "[run]\r\nquilmet=\\ResidentFlash\\Quilmet\\Quilmet.exe\r\nkatrip=\\ResidentFlash\\VXRoad\\VXRoad.exe\r\n"
            "[setting]\r\ncompany=1\r\npath=\\ResidentFlash\\state.dat\r\n");
        root.Put(folder + "launcher.dat",
            "[0]\r\ntitle=callservice\r\naction=message\r\nexetitle=Quilmet\r\nmessage=30583\r\nwparam=1\r\nlparam="
            "2\r\n"
            "[1]\r\ntitle=dmb\r\naction=excute\r\nexepath=\\ResidentFlash\\DMB\\DMBPlayer.exe\r\nexetitle="
            "DMBPLAYER\r\nenable=1\r\n");
        // Installed, so that its item is kept; no program of this host, so
        // it never starts.
        root.Put("ResidentFlash/DMB/DMBPlayer.exe", "");
        ce::TerminalDevices::Install();
        ce::MainModule::SetFileName(u"");
        ce::MessageBoxPolicy::Reset();
        launcher::shell::RegisterProgramResources();
        launcher::shell::RegisterMainWindowClass(nullptr, kMainClass);
        Create();
    }

    void Create()
    {
        m_application = std::make_unique<launcher::shell::Application>();
        m_main = CreateWindowExW(
            0, kMainClass, u"Launcher", WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr, nullptr, m_application.get());
        if (!m_main)
            std::abort();
        m_application->main_window = m_main;
    }

    void End()
    {
        if (IsWindow(m_main))
            DestroyWindow(m_main);
        m_main = nullptr;
        launcher::programs::ProgramController::Release();
        launcher::ui::ScreenManager::Release();
        launcher::settings::DeviceSettings::Release();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT)
                DispatchMessageW(&msg);
        }
    }

    std::unique_ptr<launcher::shell::Application> m_application;
    HWND m_main { nullptr };
};

std::uint32_t Word(const std::uint8_t* bytes)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

UINT MessageOf(std::uint8_t selector, std::uint16_t number, const std::vector<UINT>& registered)
{
    if (selector & 0x80)
        return WM_USER + number % (0x10000 - WM_USER);
    std::size_t index = selector % (std::size(kOwnMessages) + registered.size());
    return index < std::size(kOwnMessages) ? kOwnMessages[index] : registered[index - std::size(kOwnMessages)];
}

// Handles the thread's messages until none is left.
void RunUntilIdle()
{
    MSG msg;
    for (int dispatched = 0; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++dispatched) {
        if (dispatched == kMaxDispatched)
            std::abort();
        if (msg.message != WM_QUIT)
            DispatchMessageW(&msg);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzzing::FuzzRoot& root = fuzzing::FuzzRoot::Get();
    Launcher& launcher = Launcher::Get();
    HWND main = launcher.Window();
    const std::vector<UINT> registered = launcher.Registered();

    std::size_t offset = 0;
    for (std::size_t records = 0; records < kMaxRecords && offset + kRecordSize <= size; ++records) {
        const std::uint8_t* record = data + offset;
        offset += kRecordSize;
        UINT message = MessageOf(record[0], static_cast<std::uint16_t>(record[2] | (record[3] << 8)), registered);
        std::uint8_t delivery = record[1];
        WPARAM wParam = Word(record + 4);
        // lParam arrives as the device's signed 32-bit word.
        LPARAM lParam = static_cast<std::int32_t>(Word(record + 8));
        if (message == WM_COPYDATA) {
            std::size_t length = std::min<std::size_t>(delivery % (kMaxCopyDataBytes + 1), size - offset);
            std::vector<BYTE> bytes(data + offset, data + offset + length);
            offset += length;
            ce::QueueCopyDataFromOutside(main, wParam, static_cast<ULONG_PTR>(static_cast<std::uint32_t>(lParam)),
                std::move(bytes), [](LRESULT) {});
        } else if (delivery % 3 == 0) {
            ce::PostFromOutside(main, message, wParam, lParam);
        } else if (delivery % 3 == 1) {
            ce::NotifyFromOutside(main, message, wParam, lParam);
        } else {
            ce::QueueSendFromOutside(main, message, wParam, lParam, [](LRESULT) {});
        }
        RunUntilIdle();
        if (!IsWindow(main))
            break;
    }
    RunUntilIdle();
    // Every message box is kept in the history; each input starts it afresh.
    ce::MessageBoxPolicy::Reset();
    root.ForgetLogs();
    return 0;
}

/*
 * Routes the main window's messages to handler methods. WindowProc makes the MainWindow object at
 * WM_CREATE, keeps its pointer in the window's user data and deletes it at WM_NCDESTROY. Between
 * the two, Dispatch searches the registered messages, then the fixed table, and leaves what it
 * does not find to DefWindowProcW. The handlers share the saved volume and the sound flag, and
 * those that need the ScreenManager or ProgramController do without it when its instance is null.
 * Some handlers send or post further messages to this same window, which come back through
 * Dispatch.
 */
#include "shell/MainWindow.h"

#include "base/MessageCatalogue.h"
#include "datacache/BackupPass.h"
#include "platform/module/ModuleApi.h"
#include "platform/threads/ThreadApi.h"
#include "platform/window/MessageSource.h"
#include "platform/window/WindowApi.h"
#include "programs/ProgramController.h"
#include "shell/AntennaLevel.h"
#include "shell/ProgramResources.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenMessageGuard.h"

#include <cstring>

namespace launcher::shell {

namespace {

using settings::DeviceSettings;

using programs::ProgramController;
using ui::ScreenManager;

// Atomic because Current may be called from another thread while WindowProc writes it on the
// window's own.
std::atomic<HWND> g_current { nullptr };

// What the main window still handles once its destruction has run: the
// objects the others need are gone.
bool HandledAfterDestruction(UINT message)
{
    return message == WM_DESTROY;
}

}

// Dispatch takes the first entry that matches, so a number listed twice would reach only its first
// handler. A listed message no longer gets the system's default handling unless its handler asks
// for it.
const MainWindow::MessageHandler MainWindow::kMessageHandlers[] = {
    { WM_CREATE, &MainWindow::OnCreate },
    { WM_DESTROY, &MainWindow::OnDestroy },
    { WM_SETFOCUS, &MainWindow::OnSetFocus },
    { WM_KILLFOCUS, &MainWindow::Ignore },
    { WM_PAINT, &MainWindow::OnPaint },
    // The screens paint the whole window.
    { WM_ERASEBKGND, &MainWindow::Ignore },
    { WM_COPYDATA, &MainWindow::OnCopyData },
    { WM_TIMER, &MainWindow::OnTimer },
    { WM_LBUTTONDOWN, &MainWindow::OnTap },
    { WM_LBUTTONUP, &MainWindow::ToScreens },
    { WM_SCREEN_REQUEST, &MainWindow::ToScreens },
    { WM_SCREEN_STATE, &MainWindow::ToScreens },
    { WM_SCREEN_NOTIFY, &MainWindow::ToScreens },
    { WM_LAUNCHER_COMMAND, &MainWindow::ToCommands },
    { WM_LAUNCHER_REQUEST, &MainWindow::ToCommands },
    { WM_LAUNCHER_ACTION, &MainWindow::ToCommands },
    { WM_STORAGE_EVENT, &MainWindow::ToCommands },
    { WM_SDCARD_ERROR, &MainWindow::ToCommands },
    { WM_VOLUMEBAR_EXTEND, &MainWindow::OnVolumeBarExtend },
    { WM_LAUNCHER_BACKUP, &MainWindow::OnBackup },
    { WM_LAUNCHER_MUTE, &MainWindow::OnMute },
    { WM_LAUNCHER_UNMUTE, &MainWindow::OnUnmute },
    { WM_LAUNCHER_KEY, &MainWindow::OnKey },
};

// Listed by name because a registered message gets its number only at run time, so it cannot stand
// in the fixed table.
const MainWindow::RegisteredHandler MainWindow::kRegisteredHandlers[] = {
    { kRegisteredM2mNetBroadcast, &MainWindow::Default },
    { kRegisteredPowerOff, &MainWindow::Default },
    { kRegisteredPowerModeChange, &MainWindow::OnPowerModeChange },
};

ATOM RegisterMainWindowClass(HINSTANCE instance, LPCWSTR className)
{
    WNDCLASSW description {};
    description.style = CS_HREDRAW | CS_VREDRAW;
    description.lpfnWndProc = &MainWindow::WindowProc;
    description.hInstance = instance;
    description.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kApplicationIcon));
    description.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    description.lpszClassName = className;
    return RegisterClassW(&description);
}

// The class declares the array without a bound, so it can become a span only here, below the
// definition that gives its size.
std::span<const MainWindow::MessageHandler> MainWindow::MessageHandlers()
{
    return kMessageHandlers;
}

std::span<const MainWindow::RegisteredHandler> MainWindow::RegisteredHandlers()
{
    return kRegisteredHandlers;
}

HWND MainWindow::Current()
{
    return g_current.load();
}

// Null before WM_CREATE has stored the object and again from WM_NCDESTROY on. The user data is
// cast unchecked, so `hwnd` must be a window of this class.
MainWindow* MainWindow::Of(HWND hwnd)
{
    return reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
}

MainWindow::MainWindow(HWND hwnd, Application& application)
    : m_hwnd(hwnd)
    , m_application(application)
{
}

MainWindow::~MainWindow() = default;

LRESULT MainWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* application = static_cast<Application*>(create->lpCreateParams);
        // Without an Application no object is made, and the window gets the default handling for
        // its whole life.
        if (!application)
            return DefWindowProcW(hwnd, message, wParam, lParam);
        // Stored before the lookup below, so that WM_CREATE itself already reaches OnCreate on the
        // new object.
        SetWindowLongPtrW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(new MainWindow(hwnd, *application)));
        g_current = hwnd;
    }
    MainWindow* window = Of(hwnd);
    if (!window)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // The object has to outlive WM_DESTROY, which OnDestroy still handles, so it is deleted at the
    // window's last message. The pointer is cleared before the delete so that nothing can find a
    // dying object through Of. The exchange clears g_current only while it still names this
    // window; the entry of a main window made later stays.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWL_USERDATA, 0);
        HWND expected = hwnd;
        g_current.compare_exchange_strong(expected, nullptr);
        delete window;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return window->Dispatch(message, wParam, lParam);
}

LRESULT MainWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Stands before both searches, so it holds back registered messages as well as fixed ones.
    if (m_destroyed && !HandledAfterDestruction(message))
        return DefWindowProcW(m_hwnd, message, wParam, lParam);
    // A registered number is looked at first.
    for (const auto& [number, handler] : m_registered) {
        if (number == message)
            return (this->*handler)(message, wParam, lParam);
    }
    for (const MessageHandler& entry : MessageHandlers()) {
        if (entry.message == message)
            return (this->*entry.handler)(message, wParam, lParam);
    }
    return DefWindowProcW(m_hwnd, message, wParam, lParam);
}

std::vector<UINT> MainWindow::RegisteredMessages() const
{
    std::vector<UINT> numbers;
    for (const auto& registered : m_registered)
        numbers.push_back(registered.first);
    return numbers;
}

LRESULT MainWindow::Ignore(UINT, WPARAM, LPARAM)
{
    return 0;
}

LRESULT MainWindow::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(m_hwnd, message, wParam, lParam);
}

LRESULT MainWindow::OnPowerModeChange(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The state is saved before the default handling, which follows for every power mode.
    if (lParam == kPowerModeSaveState)
        DeviceSettings::Instance().SaveState();
    return Default(message, wParam, lParam);
}

LRESULT MainWindow::OnSetFocus(UINT, WPARAM, LPARAM)
{
    // Focus can come while the settings do not exist; then there is no volume to save or announce.
    if (DeviceSettings::Exists()) {
        DeviceSettings& settings = DeviceSettings::Instance();
        unsigned volume = settings.GetVolume();
        // A volume of 0 is not saved. If the sound is muted when the focus comes, the level that
        // OnMute saved survives, and OnUnmute can still bring it back.
        if (volume >= 1 && volume <= DeviceSettings::kMaxVolume)
            settings.SetSavedVolume(static_cast<int>(volume));
        PostMessageW(m_hwnd, WM_LAUNCHER_ACTION, CMD_BROADCAST_VOLUME, 0);
    }
    return 0;
}

LRESULT MainWindow::OnPaint(UINT, WPARAM, LPARAM)
{
    PAINTSTRUCT paint {};
    // BeginPaint and EndPaint run even without a ScreenManager: they mark the window as painted,
    // and without them the system would keep sending WM_PAINT.
    HDC hdc = BeginPaint(m_hwnd, &paint);
    if (ScreenManager* screens = ScreenManager::Instance())
        screens->Paint(hdc);
    EndPaint(m_hwnd, &paint);
    return 0;
}

LRESULT MainWindow::OnCopyData(UINT, WPARAM, LPARAM lParam)
{
    // The system hands over a copy of the record and its data, also when it
    // comes from another program.
    const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (record && record->dwData == COPYDATA_MODEM_STATUS)
        ShowAntennaLevel(*record);
    return 0;
}

void MainWindow::ShowAntennaLevel(const COPYDATASTRUCT& record)
{
    // Two 32-bit floats; a shorter record is not a status report.
    float values[2] {};
    if (!record.lpData || record.cbData < sizeof values)
        return;
    // Copied out because the record's data is plain bytes with no promise of a float's alignment.
    // Bytes after the first eight are not read.
    std::memcpy(values, record.lpData, sizeof values);
    // Goes through the window again, so the level reaches the screens by way of ToScreens like any
    // other state. For example, -95 dBm is above -97 and gives level 4; an Ec/Io of -13 takes off
    // 2, so 2 is sent.
    SendMessageW(m_hwnd, WM_SCREEN_STATE, SCREEN_ANTENNA, AntennaLevel(values[0], values[1]));
}

LRESULT MainWindow::OnTimer(UINT, WPARAM wParam, LPARAM)
{
    switch (wParam) {
    case kNavigationTimer:
        // A timer repeats until it is killed, and this one is to act once. It is killed before the
        // command is sent, so that it cannot fire again while the command is being carried out.
        KillTimer(m_hwnd, kNavigationTimer);
        SendMessageW(m_hwnd, WM_LAUNCHER_ACTION, CMD_START_NAVIGATION, 0);
        break;
    case kCallProgramTimer:
        // Also a single shot: if there is no controller at this moment, the start is not tried
        // again.
        KillTimer(m_hwnd, kCallProgramTimer);
        if (ProgramController* controller = ProgramController::Instance())
            controller->RunItem(ITEM_CMD_CALL_PROGRAM);
        break;
    case kTpegTimer:
        // This timer keeps running. A tick that comes while muted is dropped, not made up for, and
        // the first tick after the unmute starts TPEG again.
        if (m_sound_on)
            PostMessageW(m_hwnd, WM_LAUNCHER_ACTION, CMD_START_TPEG, 0);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT MainWindow::OnTap(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The cast to short keeps the sign of a coordinate left of or above the window: the word
    // 0xFFFE becomes -2 and not 65534.
    int x = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
    int y = static_cast<short>(HIWORD(static_cast<DWORD>(lParam)));
    // The message box runs a message loop of its own, so other messages can be dispatched to this
    // object before it returns.
    if (m_service_taps.Tap(x, y))
        MessageBoxW(m_hwnd, u"Try again", u"Authentication Failed", MB_OK);
    if (m_service_taps.Matched())
        AskToLeave();
    // The screens get the tap whatever the sequence made of it, but only once any box has been
    // closed.
    return ToScreens(message, wParam, lParam);
}

void MainWindow::AskToLeave()
{
    if (MessageBoxW(m_hwnd, u"Quit?", u"Launcher", MB_YESNO) == IDYES) {
        // The sequence stays matched: while the launcher still runs, every
        // further tap asks again.
        SendMessageW(m_hwnd, WM_LAUNCHER_ACTION, CMD_LEAVE_TO_DESKTOP, 0);
        return;
    }
    // After any answer but Yes the sequence starts afresh, so the next tap does not bring the
    // question straight back.
    m_service_taps.Reset();
}

// Returns 0 in every case, so a sender cannot tell a message that was refused, or that found no
// ScreenManager, from one that was handled.
LRESULT MainWindow::ToScreens(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Where the screen messages enter the launcher: one from another
    // program carries integers only.
    if (!ui::AdmitScreenMessage(ce::MessageSourceOf(m_hwnd, message, wParam, lParam), message, wParam, lParam))
        return 0;
    if (ScreenManager* screens = ScreenManager::Instance())
        screens->HandleMessage(message, wParam, lParam);
    return 0;
}

LRESULT MainWindow::ToCommands(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (ProgramController* controller = ProgramController::Instance())
        controller->HandleCommand(message, wParam, lParam);
    return 0;
}

LRESULT MainWindow::OnVolumeBarExtend(UINT, WPARAM, LPARAM)
{
    // Only prolongs a popup that is already showing; a hidden one is not brought up.
    if (m_volume_popup && m_volume_popup->ShowState() == SW_SHOW) {
        m_volume_popup->Show(SW_SHOW);
        m_volume_popup->RestartHideTimer();
    }
    return 0;
}

LRESULT MainWindow::OnBackup(UINT, WPARAM, LPARAM)
{
    datacache::BackupOnRequest(m_application.boot_inventory);
    return 0;
}

LRESULT MainWindow::OnMute(UINT, WPARAM, LPARAM)
{
    m_sound_on = false;
    DeviceSettings& settings = DeviceSettings::Instance();
    unsigned volume = settings.GetVolume();
    // A second mute in a row reads 0 and fails this test, so the level saved by the first one is
    // kept. The test must come before SetVolume(0), which overwrites the level it reads.
    if (volume >= 1 && volume <= DeviceSettings::kMaxVolume)
        settings.SetSavedVolume(static_cast<int>(volume));
    settings.SetVolume(0);
    // The player is found by its window title and may not be running. The message is posted, so a
    // busy player does not hold up this window; its last parameter is the new level, here 0.
    if (HWND player = FindWindowW(nullptr, window_names::kDmbVolumeTitle))
        PostMessageW(player, WM_LAUNCHER_COMMAND, CMD_SET_VOLUME, 0);
    return 0;
}

LRESULT MainWindow::OnUnmute(UINT, WPARAM, LPARAM)
{
    m_sound_on = true;
    DeviceSettings& settings = DeviceSettings::Instance();
    // The level comes from the last OnMute or OnSetFocus that saw a usable volume, or from
    // whatever else the settings hold as saved. The player gets the same value, so both end at one
    // level.
    int saved = settings.GetSavedVolume();
    settings.SetVolume(static_cast<unsigned>(saved));
    if (HWND player = FindWindowW(nullptr, window_names::kDmbVolumeTitle))
        PostMessageW(player, WM_LAUNCHER_COMMAND, CMD_SET_VOLUME, saved);
    return 0;
}

LRESULT MainWindow::OnKey(UINT, WPARAM wParam, LPARAM lParam)
{
    // Without a controller every key is dropped, also the volume keys and the camera signal, which
    // do not use it themselves.
    ProgramController* controller = ProgramController::Instance();
    if (!controller)
        return 0;
    switch (wParam) {
    case KEY_CALLSERVICE:
        // FindItem gives an index, so 0 is a valid item and only a negative result means that
        // there is no such title.
        if (int item = controller->FindItem(kCallServiceTitle); item >= 0)
            controller->RunItem(static_cast<unsigned>(item));
        break;
    case KEY_LAUNCHER:
        // The broadcast reaches this window too, which carries the command
        // out a second time.
        controller->HandleCommand(WM_LAUNCHER_COMMAND, CMD_LAUNCHER_TO_FRONT, 0);
        SendMessageW(HWND_BROADCAST, WM_LAUNCHER_COMMAND, CMD_LAUNCHER_TO_FRONT, 0);
        break;
    case KEY_VOLUME_UP:
    case KEY_VOLUME_DOWN:
        // The popup shows before the posted step is carried out, and paints
        // the new level afterwards.
        PostMessageW(m_hwnd, WM_LAUNCHER_ACTION, wParam == KEY_VOLUME_UP ? CMD_VOLUME_UP : CMD_VOLUME_DOWN, 0);
        Sleep(kVolumeStepPause);
        if (m_volume_popup && m_volume_popup->Window())
            SendMessageW(m_volume_popup->Window(), WM_LAUNCHER_KEY, wParam, lParam);
        break;
    case KEY_REARCAM:
        // KeyMonitor posts this code only when the signal comes on and no camera view shows. It
        // closes the view from its own thread, so no case for the end of the signal is needed
        // here.
        PostMessageW(m_hwnd, WM_LAUNCHER_ACTION, CMD_START_REARCAM, 0);
        break;
    default:
        break;
    }
    return 0;
}

}

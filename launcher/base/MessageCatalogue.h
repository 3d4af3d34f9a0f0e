#pragma once

// Every message number, code and window name that the launcher and the other
// programs of the terminal exchange. The other programs are built against
// these numbers, so none of them may change; every other file uses the names
// below instead of the numbers.

#include "platform/core/Win32Types.h"
#include "platform/window/WindowTypes.h"

namespace launcher {

// Private messages.
constexpr UINT WM_LAUNCHER_COMMAND = WM_USER + 300;  // 1324: command code, argument
constexpr UINT WM_LAUNCHER_NOTIFY = WM_USER + 301;   // 1325: notification code, value
constexpr UINT WM_VOLUMEBAR_EXTEND = WM_USER + 302;  // 1326: keep the volume bar 2 s more
constexpr UINT WM_LAUNCHER_REQUEST = WM_USER + 1001; // 2025: command code, argument
constexpr UINT WM_LAUNCHER_ACTION = WM_USER + 1002;  // 2026: command code, argument
constexpr UINT WM_SCREEN_REQUEST = WM_USER + 1003;   // 2027: screen code, value
constexpr UINT WM_SCREEN_STATE = WM_USER + 1004;     // 2028: screen code, value
constexpr UINT WM_PROGRAM_QUIT = WM_USER + 1095;     // 2119: end your program
constexpr UINT WM_STORAGE_EVENT = WM_USER + 1128;    // 2152: device-change code, 100
constexpr UINT WM_SCREEN_NOTIFY = WM_USER + 1130;    // 2154: screen code for the screen on top
constexpr UINT WM_KEY_WAKEUP = WM_USER + 1201;       // 2225: a key pressed while the backlight is off
constexpr UINT WM_LAUNCHER_BACKUP = WM_USER + 2900;  // 3924: copy the navigation data back to flash
constexpr UINT WM_LAUNCHER_MUTE = WM_USER + 3000;    // 4024
constexpr UINT WM_LAUNCHER_UNMUTE = WM_USER + 3001;  // 4025
constexpr UINT WM_LAUNCHER_KEY = WM_USER + 3100;     // 4124: key code
// Lies among the registered numbers but is a fixed number the other programs
// send as such; the launcher never registers it.
constexpr UINT WM_SDCARD_ERROR = 0xC00A; // 49162

// Registered messages, registered in this order while the main window is
// created.
inline constexpr const WCHAR* kRegisteredM2mNetBroadcast = u"WM_M2MNET_BROADCAST";
inline constexpr const WCHAR* kRegisteredPowerOff = u"WM_POWER_OFF";
inline constexpr const WCHAR* kRegisteredPowerModeChange = u"WM_POWER_MODE_CHANGE";
// lParam of "WM_POWER_MODE_CHANGE" that saves the state.
constexpr LPARAM kPowerModeSaveState = 1000;

// Command codes: wParam of 1324, 2025 and 2026.
constexpr WPARAM CMD_SHOW_CALL_PROGRAM = 102;
constexpr WPARAM CMD_SHOW_LAUNCHER = 103;
constexpr WPARAM CMD_LAUNCHER_TO_FRONT = 106;
constexpr WPARAM CMD_SEND_VOLUME = 107;
constexpr WPARAM CMD_START_DMB = 301;
constexpr WPARAM CMD_START_TPEG = 302;
constexpr WPARAM CMD_SET_VOLUME = 401;
constexpr WPARAM CMD_VOLUME_UP = 402;
constexpr WPARAM CMD_VOLUME_DOWN = 403;
constexpr WPARAM CMD_BROADCAST_VOLUME = 404;
constexpr WPARAM CMD_START_REARCAM = 410;
constexpr WPARAM CMD_SET_VOLUME_ALL = 3405;
constexpr WPARAM CMD_SAVE_STATE = 3505;
constexpr WPARAM CMD_START_NAVIGATION = 9000;
constexpr WPARAM CMD_LEAVE_TO_DESKTOP = 9001;

// Notification codes: wParam of 1325.
constexpr WPARAM NOTIFY_VOLUME = 803;
constexpr WPARAM NOTIFY_LAUNCHER_FRONT = 505;

// Item command codes: the argument of ProgramController::RunItem. Codes up to
// kLastItemCode carry out a launcher item by its index.
constexpr unsigned kLastItemCode = 100;
constexpr unsigned ITEM_CMD_MUTE_TOGGLE = 113;
constexpr unsigned ITEM_CMD_CALL_PROGRAM = 114;
constexpr unsigned ITEM_CMD_LEAVE_TO_DESKTOP = 115;
constexpr unsigned ITEM_CMD_POPUP_OK = 117;
constexpr unsigned ITEM_CMD_POPUP_NO = 118;

// Screen codes: wParam of 2027, 2028 and 2154.
constexpr WPARAM SCREEN_OPEN = 2;
constexpr WPARAM SCREEN_CLOSE = 3;
constexpr WPARAM SCREEN_STATE_LAUNCHER = 4;
constexpr WPARAM SCREEN_STATE_CALL = 5;
constexpr WPARAM SCREEN_ANTENNA = 6;
constexpr WPARAM SCREEN_POPUP_TEXT = 7; // lParam: a wide text, inside the launcher only
constexpr WPARAM SCREEN_REPAINT = 8;    // lParam: a RECT inside the launcher, or 0
constexpr WPARAM SCREEN_POPUP_BUTTONS = 9;

// Screen ids: lParam of SCREEN_OPEN and SCREEN_CLOSE.
constexpr LPARAM SCREEN_ID_HOME = 1000;
constexpr LPARAM SCREEN_ID_POPUP = 1001;

// Popup button layouts: lParam of SCREEN_POPUP_BUTTONS.
constexpr LPARAM POPUP_BUTTONS_OK = 0;
constexpr LPARAM POPUP_BUTTONS_OK_NO = 1;

// Key codes: wParam of 4124.
constexpr WPARAM KEY_CALLSERVICE = 0;
constexpr WPARAM KEY_LAUNCHER = 1;
constexpr WPARAM KEY_VOLUME_UP = 2;
constexpr WPARAM KEY_VOLUME_DOWN = 3;
constexpr WPARAM KEY_REARCAM = 40;

// wParam of WM_KEY_WAKEUP.
constexpr WPARAM kKeyWakeupCode = 6;

// Device-change codes: wParam of 2152; only the removal with kStorageCardEvent
// as lParam is acted on.
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr LPARAM kStorageCardEvent = 100;

// WM_COPYDATA kinds (dwData).
constexpr ULONG_PTR COPYDATA_MODEM_STATUS = 9991; // two 32-bit floats: dBm, Ec/Io in dB
constexpr ULONG_PTR COPYDATA_ERROR_TEXT = 9006;   // code-page text without terminator

// The other programs' windows, looked up when they are used and never kept.
namespace window_names {
inline constexpr const WCHAR* kNavigationClass = u"SDL_ipc";
inline constexpr const WCHAR* kNavigationTitle = u"VXRoad";      // volume notifications, start check
inline constexpr const WCHAR* kNavigationFrontTitle = u"VxRoad"; // NOTIFY_LAUNCHER_FRONT
inline constexpr const WCHAR* kDmbTitle = u"DMBPLAYER";          // notifications, start check
inline constexpr const WCHAR* kDmbVolumeTitle = u"DMBPlayer";    // CMD_SET_VOLUME to the player
inline constexpr const WCHAR* kSettingsTitle = u"SETUP";
inline constexpr const WCHAR* kCallProgramTitle = u"Quilmet";
inline constexpr const WCHAR* kRearCameraTitle = u"RearCAM";
inline constexpr const WCHAR* kCheckerName = u"HealthWatch";
inline constexpr const WCHAR* kModemName = u"LinkAgent";
inline constexpr const WCHAR* kMeterName = u"TariffBox";
inline constexpr const WCHAR* kSmsHistoryName = u"TextInbox";
inline constexpr const WCHAR* kTaskBarClass = u"HHTaskBar";
} // namespace window_names

} // namespace launcher

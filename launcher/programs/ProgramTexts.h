#pragma once

// The texts and names that program control shows or looks for. Error texts
// are kept wide here and reach the user in the system code page through
// ProgramController::ReportError; they begin with "\r\n" because the call
// program shows them after its own heading.

#include "platform/core/Win32Types.h"

namespace launcher::programs {

namespace error_texts {
inline constexpr const WCHAR* kNavigationLocked = u"\r\n카트립 사용이 제한된 상태입니다.";
inline constexpr const WCHAR* kDmbLocked = u"\r\nDMB 사용이 제한된 상태입니다.";
inline constexpr const WCHAR* kCallProgramFailed = u"\r\n콜 프로그램을 실행할 수 없습니다.";
inline constexpr const WCHAR* kDmbFailed = u"\r\nDMB를 실행할 수 없습니다.";
inline constexpr const WCHAR* kNavigationFailed = u"\r\n카트립를 실행할 수 없습니다.";
inline constexpr const WCHAR* kSdCardUnreadable = u"\r\nSD카드를 인식할 수 없습니다.";
} // namespace error_texts

// Launcher items with a meaning of their own, by their title.
inline constexpr const WCHAR* kNavigationItemTitle = u"kaTrip";
inline constexpr const WCHAR* kDmbItemTitle = u"dmb";

// While this file exists, the navigation program and the DMB player may not
// be started from the launcher.
inline constexpr const WCHAR* kUsageLockMarker = u"\\ResidentFlash\\Quilmet\\UseBlock";

// The system's own desktop shell, started when the launcher leaves.
inline constexpr const WCHAR* kDesktopShell = u"explorer.exe";

// True while the usage-lock marker exists.
bool UsageLocked();

}

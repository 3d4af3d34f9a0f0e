/*
 * Deals with the terminal's other programs through their top-level windows and the process list,
 * from one lazily made controller. Error texts take one path: ReportError narrows a wide text and
 * hands it to ShowError, which gives it to the call program if its window exists and otherwise
 * drives the popup of the main window. That window must be set beforehand, since StartProgram and
 * the popup both use it. Volume notices and the lock test need no controller.
 */
#include "programs/ProgramController.h"

#include "base/MessageCatalogue.h"
#include "base/ScopedHandle.h"
#include "base/ScopedSnapshot.h"
#include "platform/core/CodePage.h"
#include "platform/files/FileApi.h"
#include "platform/process/Toolhelp.h"
#include "platform/window/WindowApi.h"
#include "programs/ProgramTexts.h"
#include "programs/StartRecord.h"
#include "settings/DeviceSettings.h"

#include <memory>
#include <new>
#include <string>

namespace launcher::programs {

using settings::DeviceSettings;
using settings::LauncherItem;

namespace {

std::unique_ptr<ProgramController> g_instance;

}

ProgramController* ProgramController::Instance()
{
    // A failed allocation leaves this empty, so the caller gets null and the next call tries
    // again.
    if (!g_instance)
        g_instance.reset(new (std::nothrow) ProgramController);
    return g_instance.get();
}

void ProgramController::Release()
{
    // A later Instance() would make a fresh controller whose main window is null until
    // SetMainWindow is called.
    g_instance.reset();
}

HWND ProgramController::FindWindowByName(LPCWSTR name)
{
    // The class name wins: a window whose title matches is looked for only when no class does.
    HWND hwnd = FindWindowW(name, nullptr);
    if (!hwnd)
        hwnd = FindWindowW(nullptr, name);
    return hwnd;
}

SHELLEXECUTEINFOW MakeStartRecord(HWND owner, LPCWSTR path, LPCWSTR arguments)
{
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpFile = path;
    info.lpParameters = arguments;
    info.nShow = SW_SHOWNORMAL;
    return info;
}

bool ProgramController::StartProgram(LPCWSTR path, LPCWSTR arguments)
{
    // The record keeps the pointers, not copies, so both texts must stay alive until
    // ShellExecuteExW returns.
    SHELLEXECUTEINFOW info = MakeStartRecord(m_main_window, path, arguments);
    if (!ShellExecuteExW(&info))
        return false;
    // The launcher never waits for what it starts.
    FileHandle process(info.hProcess);
    return true;
}

bool ProgramController::IsProcessRunning(LPCWSTR exeName)
{
    SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid())
        return false;
    // Entries hold bare file names; the whole name must match, in any case.
    ce::WString wanted = ce::LowerCaseCopy(exeName ? ce::WStringView(exeName) : ce::WStringView());
    PROCESSENTRY32W entry {};
    // Process32FirstW fails unless the size is filled in first.
    entry.dwSize = sizeof entry;
    bool running = false;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        if (ce::LowerCaseCopy(entry.szExeFile) == wanted)
            running = true;
    }
    return running;
}

bool ProgramController::PostToWindow(LPCWSTR name, UINT message, WPARAM wParam, LPARAM lParam)
{
    // FindWindowW takes null as "match anything", so a null name must stop here or the message
    // could reach an unrelated window.
    if (!name || !name[0] || message == 0)
        return false;
    HWND hwnd = FindWindowByName(name);
    if (!hwnd)
        return false;
    PostMessageW(hwnd, message, wParam, lParam);
    return true;
}

int ProgramController::ShowError(const char* text)
{
    std::string_view bytes = text ? std::string_view(text) : std::string_view();
    if (HWND call_program = FindWindowW(nullptr, window_names::kCallProgramTitle)) {
        COPYDATASTRUCT record {};
        record.dwData = COPYDATA_ERROR_TEXT;
        // The size leaves out the terminating zero: "abc" goes over as 3 bytes, so the receiver
        // must rely on cbData.
        record.cbData = static_cast<DWORD>(bytes.size());
        record.lpData = text ? const_cast<char*>(text) : nullptr;
        // WM_COPYDATA must be sent, not posted: the record and its text need only live until the
        // receiver returns.
        SendMessageW(call_program, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
        return 1;
    }

    ShowWindow(m_main_window, SW_SHOW);
    SetForegroundWindow(m_main_window);
    // The popup is opened first, then given its buttons, then its text.
    SendMessageW(m_main_window, WM_SCREEN_STATE, SCREEN_OPEN, SCREEN_ID_POPUP);
    SendMessageW(m_main_window, WM_SCREEN_STATE, SCREEN_POPUP_BUTTONS, POPUP_BUTTONS_OK);
    // The popup copies the text while it handles the message.
    ce::WString wide = ce::WideFromAnsi(bytes);
    SendMessageW(m_main_window, WM_SCREEN_STATE, SCREEN_POPUP_TEXT, text ? reinterpret_cast<LPARAM>(wide.c_str()) : 0);
    return 0;
}

int ProgramController::ReportError(LPCWSTR text)
{
    // A null text becomes an empty string here, so ShowError gets a valid pointer. Characters the
    // code page lacks do not survive, even for the popup, which widens the bytes again.
    std::string bytes = ce::AnsiFromWide(text ? ce::WStringView(text) : ce::WStringView());
    return ShowError(bytes.c_str());
}

int ProgramController::FindItem(LPCWSTR title)
{
    DeviceSettings& settings = DeviceSettings::Instance();
    const LauncherItem* items = settings.Items();
    // The table is null until the settings have loaded, which counts as not found. Titles compare
    // case-sensitively.
    if (!items || !title)
        return -1;
    for (int index = 0; index < settings.ItemCount(); ++index) {
        if (ce::WStringView(items[index].title) == ce::WStringView(title))
            return index;
    }
    return -1;
}

void ProgramController::NotifyVolume(NavigationNotice navigation)
{
    DeviceSettings& settings = DeviceSettings::Instance();
    if (navigation != NavigationNotice::Skipped) {
        if (HWND hwnd = FindWindowW(window_names::kNavigationClass, window_names::kNavigationTitle)) {
            LPARAM volume = settings.GetVolume();
            // Sending returns only after the navigation window has handled the notice; posting
            // just queues it.
            if (navigation == NavigationNotice::SentAndWaited)
                SendMessageW(hwnd, WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, volume);
            else
                PostMessageW(hwnd, WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, volume);
        }
    }
    for (LPCWSTR title : { window_names::kDmbTitle, window_names::kSettingsTitle }) {
        if (HWND hwnd = FindWindowW(nullptr, title))
            PostMessageW(hwnd, WM_LAUNCHER_NOTIFY, NOTIFY_VOLUME, settings.GetVolume());
    }
}

bool UsageLocked()
{
    // A folder of that name counts as well, since only the existence of attributes is tested.
    return GetFileAttributesW(kUsageLockMarker) != INVALID_FILE_ATTRIBUTES;
}

}

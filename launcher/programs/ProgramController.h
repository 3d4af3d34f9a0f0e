#pragma once

#include "platform/core/Win32Types.h"
#include "platform/window/WindowTypes.h"

namespace launcher::programs {

// The process-wide object through which the launcher deals with the other
// programs of the terminal: it finds their windows, starts them, tells
// whether one runs, posts to them and brings error texts to the user. It also
// carries out launcher items (RunItem) and the command messages of the other
// programs and of the launcher itself (HandleCommand). Made while the main
// window is created and released when it is destroyed; main thread only.
//
// Texts are taken by pointer and never kept: callers keep ownership.
class ProgramController {
public:
    static ProgramController* Instance();
    static void Release();

    virtual ~ProgramController() = default;
    ProgramController(const ProgramController&) = delete;
    ProgramController& operator=(const ProgramController&) = delete;

    void SetMainWindow(HWND mainWindow) { m_main_window = mainWindow; }
    HWND MainWindow() const { return m_main_window; }

    // A top-level window by class name, or else by title; null when none.
    HWND FindWindowByName(LPCWSTR name);
    // Starts a program of the terminal; true when the system accepted it.
    // On failure the system's last error tells why.
    bool StartProgram(LPCWSTR path, LPCWSTR arguments);
    // True when a process of that bare executable name runs (any letter case).
    bool IsProcessRunning(LPCWSTR exeName);
    // Posts to the window found by FindWindowByName; false when the name is
    // empty, the message 0 or no window is found.
    bool PostToWindow(LPCWSTR name, UINT message, WPARAM wParam, LPARAM lParam);
    // Shows a code-page text: 1 when the call program took it, 0 when the
    // launcher's own popup shows it. A null text shows an empty popup.
    int ShowError(const char* text);
    // Shows a wide text through ShowError, converted to the system code
    // page; an empty text is shown too.
    int ReportError(LPCWSTR text);
    // The index of the first launcher item titled exactly so, or -1.
    int FindItem(LPCWSTR title);

    // How the navigation program hears of a volume change.
    enum class NavigationNotice { Posted, SentAndWaited, Skipped };
    // Tells the navigation program, the DMB player and the settings program
    // the current volume (read afresh for each), in that order, each only
    // when its window is found. Needs no controller: the volume popup tells
    // them too.
    static void NotifyVolume(NavigationNotice navigation = NavigationNotice::Posted);

    // Carries out a launcher item (0 to 100) or a fixed item command.
    void RunItem(unsigned code);
    // Carries out a command message; 0 when a volume command refuses its
    // value, 1 otherwise.
    int HandleCommand(UINT message, WPARAM wParam, LPARAM lParam);

private:
    ProgramController() = default;

    HWND m_main_window { nullptr };
};

}

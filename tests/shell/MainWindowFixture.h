#pragma once

#include "../platform/threads/ManualClock.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"
#include "support/OtherPrograms.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// What the navigation program, the DMB player and the settings program are
// posted when they are told the volume, in that order.
std::vector<Delivery> VolumeTold(LPARAM level);
std::vector<Delivery> operator+(std::vector<Delivery> first, const std::vector<Delivery>& second);

// The terminal around the launcher for one test: its drivers, the
// launcher's files in their folder (config.ini with `Configure`'s settings,
// launcher.dat with a "callservice" and a "dmb" item), the other programs
// played in the test program, and message boxes answered headless. The
// main window is the launcher's own, made by CreateMainWindow as start-up
// makes it, and destroyed after the test.
class MainWindowTest : public ::testing::Test {
protected:
    static constexpr const char* kLauncherFolder = "ResidentFlash/Quilmet/Launcher/";
    static constexpr const char* kStateFile = "ResidentFlash/state.dat";
    // Posted to "Quilmet" by the "callservice" item.
    static constexpr UINT kCallServiceMessage = 0x7777;

    MainWindowTest();
    ~MainWindowTest() override;

    // config.ini with these extra lines in its section "setting";
    // launcher.dat with its items.
    void Configure(const std::string& extra_settings = "") const;
    void RemoveConfiguration() const;
    // A library placed beside the launcher as its "MiddleWare.dll".
    void InstallMiddleware(const std::string& library) const;
    // Registers the class and makes the window; its creation runs inside.
    HWND CreateMainWindow();
    // The program's start-up up to its shown main window, with the
    // program's resources registered; InitInstance's result.
    bool StartUp();
    // Destroys the window (its destruction runs unless it has), forgets its
    // class and whatever is left of the process-wide objects.
    void EndMainWindow();

    HWND Main() const { return m_main; }
    launcher::shell::MainWindow& Launcher() const { return *launcher::shell::MainWindow::Of(m_main); }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return SendMessageW(m_main, message, wParam, lParam);
    }
    void Post(UINT message, WPARAM wParam, LPARAM lParam) const { PostMessageW(m_main, message, wParam, lParam); }
    // A volume key as the key monitor gives it: the main window pauses on
    // the device clock for the posted step, so manual time moves on in
    // steps of that pause until the key is handled.
    void PressVolumeKey(ManualClock& clock, WPARAM key) const;
    // Handles this thread's messages until none is left; the exit code of a
    // quit message met on the way, or -1.
    int RunUntilIdle();

    // The state file's bytes, and a mark that tells whether it was written
    // since.
    void MarkStateUnwritten() const;
    bool StateWritten() const;

    // The text of the launcher's popup, in UTF-8; nothing while it is
    // closed.
    std::optional<std::string> PopupText() const;

    // What the other programs received of these messages (the main window
    // is not one of them).
    std::vector<Delivery> OthersReceived(std::initializer_list<UINT> messages) const;

    TempDevice m_device;
    OtherPrograms m_programs;
    launcher::shell::Application m_application;
    // The quit message's code met by RunUntilIdle, or -1.
    int m_quit_code { -1 };

private:
    HWND m_main { nullptr };
};

}

#pragma once

#include "programs/ProgramController.h"
#include "settings/DeviceSettings.h"
#include "support/OtherPrograms.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

using launcher::settings::DeviceSettings;

// One launcher item of launcher.dat; texts in UTF-8, stored in the code page.
struct ItemSpec {
    std::string title {};
    std::string action {};
    std::string exepath {};
    std::string exetitle {};
    int message { 0 };
    int wparam { 0 };
    int lparam { 0 };
    std::string error {};
    int enable { 1 };
};

// A terminal whose launcher has its main window (hidden) and its program
// controller, with the other programs played in the test program. The
// controller and the settings are released after each test.
class ProgramsTest : public ::testing::Test {
protected:
    static constexpr const char* kCallProgramPath = "\\ResidentFlash\\Quilmet\\Quilmet.exe";
    static constexpr const char* kNavigationProgramPath = "\\ResidentFlash\\VXRoad\\VXRoad.exe";

    ProgramsTest();
    ~ProgramsTest() override;

    launcher::programs::ProgramController& Controller() { return *launcher::programs::ProgramController::Instance(); }
    DeviceSettings& Settings() { return DeviceSettings::Instance(); }

    // Writes config.ini and launcher.dat and loads them. Every item is
    // kept (its program is there while the table is read) but no program
    // is installed afterwards, so starts fail unless a test installs one.
    void LoadItems(const std::vector<ItemSpec>& items);

    void SetUsageLock(bool locked) const;

    // Installs a program at a CE path that writes down the arguments it was
    // started with and then runs until the test ends.
    void InstallProgram(const std::string& ce_path) const;
    // The arguments the installed program got, once it has started; empty
    // when it did not start within 15 s.
    std::optional<std::vector<std::string>> StartedWith(const std::string& ce_path) const;
    // How many processes of that executable name the system lists.
    static int RunningCount(const std::u16string& exe_name);
    // The device-side path of a CE path.
    static std::string HostPath(const std::string& ce_path);
    // UTF-8 text in the system code page, as the launcher's files hold it.
    static std::string Ansi(const std::string& utf8);

    // The popup texts the main window was given, in order.
    std::vector<ce::WString> PopupTexts() const;
    // What the other programs received, the main window left out.
    std::vector<Delivery> OthersReceived(std::initializer_list<UINT> messages) const;

    TempDevice m_device;
    OtherPrograms m_programs;
    HWND m_main { nullptr };
};

}

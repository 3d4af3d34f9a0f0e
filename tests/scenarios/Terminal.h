#pragma once

#include "ChildProcess.h"
#include "TermctlRun.h"

#include "support/TempDevice.h"

#include "platform/Win32.h"
#include "platform/picture/DecodedImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Places on the sample terminal's home screen that several scenarios tap or
// look at.
constexpr POINT kSelfCheck { 674, 332 };
constexpr RECT kVolumeBar { 234, 420, 546, 470 };
// The volume button without the number drawn on it, and its middle.
constexpr RECT kVolumeButton { 663, 414, 711, 463 };
constexpr POINT kVolumeButtonMiddle { 690, 438 };

// One message a program of the terminal received, from its log.
struct Received {
    UINT msg { 0 };
    DWORD wparam { 0 };
    std::int32_t lparam { 0 };
    bool sent { false };
    DWORD copydata_kind { 0 };
    std::string copydata_hex;
};

// The sample terminal with the launcher running on it, on the test
// program's X server, driven and watched only from outside: termctl, the
// files below the device root, the registry, the device trace, the logs of
// the other programs and screenshots.
class TerminalScenario : public ::testing::Test {
protected:
    // The device clock runs at a quarter of the host's: the call program,
    // which the launcher brings up 30 s after start, comes two minutes into
    // a scenario. The navigation program, due 3 s after start, is kept off
    // with the usage lock where a scenario looks at the home screen: a slow
    // run (a sanitizer build on a busy machine) outlasts any head start.
    static constexpr double kTimeScale = 0.25;

    TerminalScenario();
    ~TerminalScenario() override;

    // Sets the usage lock: the launcher no longer starts the navigation
    // program or the DMB player on its own (the navigation program 3 s
    // after start), whose windows would cover the home screen. Programs
    // started from outside are not affected.
    void SetUsageLock() const;

    // Starts the launcher, with further options of its command line, and
    // waits for its main window.
    void StartLauncher(double time_scale = kTimeScale, const std::vector<std::string>& options = {});
    // Ends it with the signal; its exit code, or -1 when it did not end.
    int StopLauncher(int signal);
    ChildProcess& launcher() { return *m_launcher; }

    TermctlResult Termctl(const std::vector<std::string>& arguments) const;
    // Starts a program of the terminal as the system would.
    void RunProgram(const std::string& ce_path) const;
    bool IsRunning(const std::string& exe_name) const;
    void Tap(int x, int y) const;

    // What a program received, and the command lines it was started with.
    std::vector<Received> ReceivedBy(const std::string& exe_name) const;
    std::vector<std::string> CommandLinesOf(const std::string& exe_name) const;

    // The screen as termctl sees it.
    ce::DecodedImage Screen() const;
    // The home screen as the sample's pictures compose it at this antenna
    // level, with every item at rest, and further pictures of the sample
    // (by file name) drawn over it.
    struct Layer {
        std::u16string picture;
        RECT rect;
    };
    ce::DecodedImage HomeScreen(int antenna_level, bool muted, const std::vector<Layer>& over = {}) const;

    // A full-screen picture of the device, as a program shows it.
    ce::DecodedImage FullScreen(const std::u16string& ce_path) const;

    // Polls until the condition holds or the time is up. The time is
    // generous: under the sanitizers on a busy machine, every look at the
    // screen starts a slow program, and only a failure waits it out.
    static bool WaitFor(const std::function<bool()>& condition, int timeout_ms = 30000);

    TempDevice m_device;

private:
    std::unique_ptr<ChildProcess> m_launcher;
};

// The rectangle of `actual` equals that of `expected`; reports the first
// pixel that differs.
::testing::AssertionResult SameRegion(
    const ce::DecodedImage& actual, const ce::DecodedImage& expected, const RECT& rect);

}

// launcher: the home-screen launcher of the terminal, on a device root of
// the host. main makes the host layer ready as the device's system would
// have it and runs WinMain.

#include "platform/core/Clock.h"
#include "platform/core/DebugLog.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/WideString.h"
#include "platform/devices/MainModule.h"
#include "platform/devices/TerminalDevices.h"
#include "platform/window/ServiceNotifier.h"
#include "platform/x11/X11Display.h"
#include "shell/CommandLine.h"
#include "shell/ProgramResources.h"
#include "shell/StartUp.h"
#include "shell/TerminationSignals.h"
#include "shell/UnitProfile.h"

#include <cstdio>
#include <cstdlib>

using launcher::shell::CommandLine;

int main(int argc, char** argv)
{
    std::string error;
    auto options
        = CommandLine::Parse({ argv + 1, argv + argc }, std::getenv("CE_ROOT"), error, std::getenv("CE_PROFILE"));
    if (options && options->help) {
        std::printf("%s\n%s", CommandLine::kUsage, CommandLine::kHelp);
        return 0;
    }
    if (options && options->devices)
        return launcher::shell::UnitProfile::PrintDevices(options->profile);
    if (options)
        error = CommandLine::CheckRoot(options->root);
    if (!error.empty()) {
        std::fprintf(stderr, "launcher: %s\n%s", error.c_str(), CommandLine::kUsage);
        return CommandLine::kExitUsage;
    }

    launcher::shell::TerminationSignals signals;
    ce::DeviceRoot::Set(options->root);
    if (options->time_scale)
        ce::Clock::Instance().SetScale(*options->time_scale);
    if (options->log_stderr)
        ce::DebugLog::SetEcho(true);
    if (std::optional<int> exit_code = launcher::shell::UnitProfile::Use(options->profile))
        return *exit_code;
    ce::TerminalDevices::Install();
    const char* display = std::getenv("DISPLAY");
    if (!options->headless && display && *display && !ce::X11Display::InstallIfAvailable()) {
        std::fprintf(
            stderr, "launcher: cannot open the display \"%s\"; give --headless to run without a window\n", display);
        NKDbgPrintfW(u"\r\nLauncher: cannot open the display \"%s\"", ce::WideFromUtf8(display).c_str());
        return CommandLine::kExitNoDisplay;
    }
    launcher::shell::RegisterProgramResources();

    // Run as a service, the launcher tells systemd when its home screen is
    // up, that its message loop turns, and that it ends.
    ce::ServiceNotifier::Start();
    WCHAR no_arguments[] = u"";
    int exit_code = launcher::shell::WinMain(ce::MainModule::Handle(), nullptr, no_arguments, SW_SHOW);
    ce::ServiceNotifier::Stopping();
    return exit_code;
}

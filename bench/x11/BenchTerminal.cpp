/*
 * Copies a sample device to a scratch root, runs the launcher on it as a child process and ends
 * both the launcher and the listed programs on destruction. The usage lock and the installed
 * programs are plain files under that root, so FloodBench writes them before StartLauncher.
 * StartLauncher records the process and window, and the memory readings then look that process up
 * in /proc.
 */
#include "BenchTerminal.h"

#include "platform/window/WindowApi.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

BenchTerminal::BenchTerminal()
{
    std::filesystem::copy(SAMPLE_DEVICE_DIR, m_device.root(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    // The terminal's programs are scripts that find termctl on the search
    // path.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // A benchmark may make one terminal per run in the same process; the check keeps PATH from
    // growing each time.
    if (!path.starts_with(std::string(TERMCTL_DIR) + ":"))
        setenv("PATH", (std::string(TERMCTL_DIR) + ":" + path).c_str(), 1);
}

BenchTerminal::~BenchTerminal()
{
    if (m_launcher)
        m_launcher->Kill();
    std::istringstream programs(Termctl({ "ps" }).out);
    for (std::string line; std::getline(programs, line);) {
        // strtol gives 0 for a line that doesn't begin with a number, such as a heading. The test
        // below also matters because kill takes 0 or a negative id as a whole group of processes.
        long id = std::strtol(line.c_str(), nullptr, 10);
        if (id > 0)
            kill(static_cast<pid_t>(id), SIGKILL);
    }
}

void BenchTerminal::SetUsageLock() const
{
    m_device.WriteFile("ResidentFlash/Quilmet/UseBlock", "");
}

void BenchTerminal::InstallProgram(const std::string& ce_folder, const std::string& exe,
    const std::string& window_class, const std::string& title, const std::string& options) const
{
    std::string relative = ce_folder + "/" + exe;
    // The options go in unquoted, so "--hang-on WM_USER+301" reaches the script as two arguments;
    // class and title must therefore be one word each.
    m_device.WriteFile(relative,
        "#!/bin/sh\nexec \"$CE_ROOT/Windows/program.sh\" " + exe + " --class " + window_class + " --title " + title
            + " --hidden " + options + " -- \"$@\"\n");
    std::filesystem::permissions(
        m_device.Host(relative), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

bool BenchTerminal::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    auto until = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so even a limit of zero tests it once.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool BenchTerminal::StartLauncher(double time_scale)
{
    std::ostringstream scale;
    scale << time_scale;
    m_launcher = std::make_unique<testing_support::ChildProcess>(
        std::vector<std::string> { LAUNCHER_PATH, "--root", m_device.root().string(), "--time-scale", scale.str() },
        m_device.Host(".device/launcher.out").string());
    if (!WaitFor([&] { return (m_window = FindWindowW(u"LAUNCHER", nullptr)) != nullptr; }, std::chrono::seconds(15)))
        return false;
    // The window shows while it is being made; a send is answered once the
    // launcher is done with it and waits for messages.
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(m_window, WM_NULL, 0, 0, SMTO_NORMAL, 15000, &result) != 0;
}

long BenchTerminal::StatusKb(const char* field) const
{
    // Without a launcher the pid is -1, no such status file opens and the result is 0.
    std::ifstream status("/proc/" + std::to_string(launcher_pid()) + "/status");
    std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(prefix))
            return std::atol(line.c_str() + prefix.size());
    }
    return 0;
}

long BenchTerminal::ResidentKb() const
{
    return StatusKb("VmRSS");
}

long BenchTerminal::PeakKb() const
{
    return StatusKb("VmHWM");
}

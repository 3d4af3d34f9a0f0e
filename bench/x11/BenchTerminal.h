#pragma once

#include "ChildProcess.h"
#include "TermctlRun.h"

#include "platform/window/WindowTypes.h"
#include "support/TempDevice.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The sample terminal with the launcher on it, for a benchmark: a fresh
// copy of the sample device as the device root, the launcher started on
// it and waited for, its memory read from the host, and everything of the
// terminal ended again when the object goes.
class BenchTerminal {
public:
    BenchTerminal();
    ~BenchTerminal();
    BenchTerminal(const BenchTerminal&) = delete;
    BenchTerminal& operator=(const BenchTerminal&) = delete;

    const testing_support::TempDevice& device() const { return m_device; }

    // The launcher starts none of the programs on its own (the navigation
    // program 3 s after start, the DMB player).
    void SetUsageLock() const;
    // Replaces a program of the sample by `termctl peer` with further
    // options, its window hidden behind the home screen.
    void InstallProgram(const std::string& ce_folder, const std::string& exe, const std::string& window_class,
        const std::string& title, const std::string& options) const;

    // Starts the launcher and waits until it answers; false when it did not.
    bool StartLauncher(double time_scale = 1.0);
    HWND launcher_window() const { return m_window; }
    pid_t launcher_pid() const { return m_launcher ? m_launcher->pid() : -1; }
    // Its resident memory now and at its peak, in KiB.
    long ResidentKb() const;
    long PeakKb() const;

    TermctlResult Termctl(const std::vector<std::string>& arguments) const { return RunTermctl(arguments); }
    // Polls `done` every millisecond for at most `limit`.
    static bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

private:
    long StatusKb(const char* field) const;

    testing_support::TempDevice m_device;
    std::unique_ptr<testing_support::ChildProcess> m_launcher;
    HWND m_window { nullptr };
};

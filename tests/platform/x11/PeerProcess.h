#pragma once

#include "ChildProcess.h"

#include "platform/window/WindowTypes.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// One line of a peer's message log, its fields as text ("msg" -> "1325").
using PeerLine = std::map<std::string, std::string>;

// `termctl peer` running as another program of the terminal on the current
// device root, with its message log.
class PeerProcess {
public:
    // Waits until its window can be found.
    PeerProcess(const std::string& class_name, const std::string& title, const std::vector<std::string>& options = {});

    HWND hwnd() const { return m_hwnd; }
    ChildProcess& process() { return *m_process; }
    const std::string& log_path() const { return m_log; }

    std::vector<PeerLine> Lines() const;
    // The first logged line for which `wanted` holds, waiting up to 15 s.
    std::optional<PeerLine> WaitFor(const std::function<bool(const PeerLine&)>& wanted) const;
    std::optional<PeerLine> WaitForMessage(UINT message) const;

    static PeerLine Parse(const std::string& line);

private:
    std::string m_log;
    std::unique_ptr<ChildProcess> m_process;
    HWND m_hwnd { nullptr };
};

// Runs termctl on the current device root while this thread keeps
// handling its messages (the command may be talking to its windows).
struct TermctlOutput {
    int exit_code { -1 };
    std::string output;
};
TermctlOutput RunTermctlPumping(const std::vector<std::string>& arguments);
// Starts termctl and returns at once; its output goes to `output`.
std::unique_ptr<ChildProcess> StartTermctl(const std::vector<std::string>& arguments, const std::string& output);

// Handles this thread's messages until `done` holds or 15 s have passed.
bool PumpUntil(const std::function<bool()>& done);

void PumpFor(std::chrono::milliseconds time);

std::string ReadHostFile(const std::string& path);

// A window handle as termctl takes it after --hwnd: the same number in
// every process.
std::string HwndArgument(HWND hwnd);

}

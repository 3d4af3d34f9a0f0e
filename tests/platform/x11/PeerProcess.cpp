/*
 * Runs termctl as child processes on the current device root and reads back what they write to
 * host files. The waiting is done by polling: PumpUntil looks at a condition and handles the
 * calling thread's messages between looks, so a child that sends to one of this thread's windows
 * can be answered while the test waits for that child. A PeerProcess has its child log to a file,
 * and its wait methods read and parse that file again at each look.
 */
#include "PeerProcess.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/WideString.h"
#include "platform/window/WindowApi.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {

namespace {

// Generous: test programs share a busy machine.
constexpr auto kPatience = std::chrono::seconds(15);

// The root is asked for at each call, so a child gets the one current when it starts; it goes
// before the subcommand.
std::vector<std::string> TermctlWords(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words { TERMCTL_PATH, "--root", ce::DeviceRoot::HostPath() };
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

}

std::string ReadHostFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so polling a log before the peer has
    // created it just finds no lines.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string HwndArgument(HWND hwnd)
{
    return std::to_string(reinterpret_cast<std::uintptr_t>(hwnd));
}

bool PumpUntil(const std::function<bool()>& done)
{
    auto until = std::chrono::steady_clock::now() + kPatience;
    // The condition is looked at before the clock and the queue: if it already holds, no message
    // is handled.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void PumpFor(std::chrono::milliseconds time)
{
    auto until = std::chrono::steady_clock::now() + time;
    // The clock is the condition, so PumpUntil's own limit still applies: a time above 15 s ends
    // at 15 s.
    PumpUntil([until] { return std::chrono::steady_clock::now() >= until; });
}

std::unique_ptr<ChildProcess> StartTermctl(const std::vector<std::string>& arguments, const std::string& output)
{
    return std::make_unique<ChildProcess>(TermctlWords(arguments), output);
}

TermctlOutput RunTermctlPumping(const std::vector<std::string>& arguments)
{
    static std::atomic<int> runs { 0 };
    std::string output = ce::DeviceRoot::HostPath() + "/.termctl-" + std::to_string(runs++) + ".out";
    auto child = StartTermctl(arguments, output);
    TermctlOutput result;
    // A negative result keeps the loop going; if the time runs out, it stays in exit_code and the
    // output is whatever was written by then.
    PumpUntil([&] { return (result.exit_code = child->Wait(0)) >= 0; });
    result.output = ReadHostFile(output);
    return result;
}

PeerProcess::PeerProcess(
    const std::string& class_name, const std::string& title, const std::vector<std::string>& options)
{
    static std::atomic<int> peers { 0 };
    m_log = ce::DeviceRoot::HostPath() + "/peer-" + std::to_string(peers++) + ".log";
    std::vector<std::string> arguments { "peer", "--class", class_name, "--title", title, "--log", m_log };
    arguments.insert(arguments.end(), options.begin(), options.end());
    m_process = StartTermctl(arguments, m_log + ".out");
    ce::WString wide_class = ce::WideFromUtf8(class_name);
    ce::WString wide_title = ce::WideFromUtf8(title);
    auto until = std::chrono::steady_clock::now() + kPatience;
    // Needs a class and title pair that no other window has, since the first match is taken. On
    // timeout m_hwnd stays null and nothing is thrown, so callers check hwnd().
    while (!m_hwnd && std::chrono::steady_clock::now() < until) {
        m_hwnd = FindWindowW(wide_class.c_str(), wide_title.c_str());
        if (!m_hwnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Nested fields land in the same map as the outer ones: {"msg":1029,"copydata":{"size":4}} gives
// msg "1029" and size "4", with no entry for copydata itself.
PeerLine PeerProcess::Parse(const std::string& line)
{
    // The log's lines are flat JSON objects, with copydata one level down.
    PeerLine fields;
    std::size_t at = 0;
    while ((at = line.find('"', at)) != std::string::npos) {
        std::size_t key_end = line.find('"', at + 1);
        if (key_end == std::string::npos || key_end + 1 >= line.size() || line[key_end + 1] != ':')
            break;
        std::string key = line.substr(at + 1, key_end - at - 1);
        std::size_t value_start = key_end + 2;
        if (line[value_start] == '{') {
            at = value_start + 1;
            continue;
        }
        std::size_t value_end = value_start;
        if (line[value_start] == '"') {
            // One past the closing quote, so that quote is not taken for the start of the next
            // key. With "abc" at 10, value_end is 15 and the length 15 - 10 - 2 = 3.
            value_end = line.find('"', value_start + 1) + 1;
            fields[key] = line.substr(value_start + 1, value_end - value_start - 2);
        } else {
            value_end = line.find_first_of(",}", value_start);
            fields[key] = line.substr(value_start, value_end - value_start);
        }
        at = value_end;
    }
    return fields;
}

std::vector<PeerLine> PeerProcess::Lines() const
{
    std::vector<PeerLine> lines;
    std::istringstream text(ReadHostFile(m_log));
    std::string line;
    while (std::getline(text, line)) {
        if (!line.empty())
            lines.push_back(Parse(line));
    }
    return lines;
}

// Each look starts at the top of the log, so a line written before the call counts too, and a
// repeated call finds the same line again.
std::optional<PeerLine> PeerProcess::WaitFor(const std::function<bool(const PeerLine&)>& wanted) const
{
    std::optional<PeerLine> found;
    PumpUntil([&] {
        for (const PeerLine& line : Lines()) {
            if (wanted(line)) {
                found = line;
                return true;
            }
        }
        return false;
    });
    return found;
}

std::optional<PeerLine> PeerProcess::WaitForMessage(UINT message) const
{
    // The log holds numbers as decimal text: WM_USER + 5 is matched as "1029". Lines without a msg
    // field are passed over before at() could throw.
    return WaitFor(
        [message](const PeerLine& line) { return line.count("msg") && line.at("msg") == std::to_string(message); });
}

}

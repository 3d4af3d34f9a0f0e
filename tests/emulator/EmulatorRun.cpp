/*
 * Starts scripts/run as a child process and follows it through the file that takes its output. The
 * constructor changes this process's environment just long enough to start the child, polls that
 * file until the text Ctrl+C appears, and then reads the terminal's display from it. WaitForEnd
 * and Interrupt both set m_ended, by which the destructor knows whether a SIGINT is still due.
 */
#include "EmulatorRun.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testing_support {

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The environment the run starts with, for this process's children.
class Variables {
public:
    void Set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        // Copied before setenv, which may invalidate what getenv returned; nullopt keeps an unset
        // variable apart from an empty one.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }
    ~Variables()
    {
        // Backwards, so that a name set twice ends with the value it had first.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}

EmulatorRun::EmulatorRun(const std::filesystem::path& root, const std::string& desktop, Mode mode, int zoom)
    : m_root(root)
    , m_output((root / ".device/run.out").string())
{
    std::vector<std::string> argv { "/bin/bash", std::string(SOURCE_DIR) + "/scripts/run", "--no-build" };
    if (mode == Mode::Direct)
        argv.push_back("--direct");
    if (zoom != 1) {
        argv.push_back("--zoom");
        argv.push_back(std::to_string(zoom));
    }
    {
        Variables variables;
        variables.Set("DISPLAY", desktop);
        variables.Set("BUILD_DIR", BUILD_DIR);
        variables.Set("RUN_ROOT", root.string());
        variables.Set("CE_TIME_SCALE", "0.25");
        m_run = std::make_unique<ChildProcess>(argv, m_output);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Output().find("Ctrl+C") == std::string::npos) {
        // A child that has already ended fails at once instead of using up the 60 s.
        if (std::chrono::steady_clock::now() >= until || m_run->Wait(0) != -1)
            throw std::runtime_error("scripts/run did not bring the terminal up:\n" + Output());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_terminal_display = desktop;
    std::string output = Output();
    // The prefix has 9 characters: "(display :5)" found at 20 has its bracket at 31, so 2
    // characters from 29 give ":5".
    if (std::size_t at = output.find("(display "); mode == Mode::Emulator && at != std::string::npos)
        m_terminal_display = output.substr(at + 9, output.find(')', at) - at - 9);
}

EmulatorRun::~EmulatorRun()
{
    if (!m_ended)
        Interrupt();
}

std::string EmulatorRun::Title() const
{
    return "SampleTerminal \u2014 " + m_root.string();
}

std::string EmulatorRun::Output() const
{
    return Slurp(m_output);
}

int EmulatorRun::WaitForEnd(int timeout_ms)
{
    int code = m_run->Wait(timeout_ms);
    if (code != -1)
        m_ended = true;
    return code;
}

int EmulatorRun::Interrupt()
{
    kill(m_run->pid(), SIGINT);
    int code = WaitForEnd(30000);
    // Set even after a timeout, so that the destructor sends no second SIGINT.
    m_ended = true;
    return code;
}

}

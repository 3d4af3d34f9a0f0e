/*
 * Sets up a launcher on a folder of host files and reads back what it did from files, the process
 * list and the message log. The constructor gives the controller a main window; the destructor
 * lets the installed programs end and releases the controller and the settings. An installed
 * program is a shell script that records its arguments and then polls for the keep-running file,
 * so InstallProgram, StartedWith and the destructor work together through file names alone.
 */
#include "ProgramsFixture.h"

#include "base/MessageCatalogue.h"
#include "platform/core/CodePage.h"
#include "platform/devices/MainModule.h"
#include "platform/devices/TerminalDevices.h"
#include "platform/process/ProcessList.h"
#include "platform/window/MessageBoxPolicy.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

namespace testing_support {

using launcher::programs::ProgramController;

namespace {

// While this host file exists the installed programs keep running.
constexpr const char* kKeepRunning = ".keep-running";

std::string BareName(const std::string& ce_path)
{
    // With no backslash find_last_of gives npos, and npos + 1 wraps to 0, so "explorer.exe" comes
    // back whole.
    return ce_path.substr(ce_path.find_last_of('\\') + 1);
}

}

ProgramsTest::ProgramsTest()
{
    ce::TerminalDevices::Install();
    ce::MainModule::SetFileName(u"");
    ce::MessageBoxPolicy::Reset();
    m_main = m_programs.StartMainWindow();
    ProgramController::Instance()->SetMainWindow(m_main);
    // Comes last, so that what the main window received during the set-up is not in a test's log.
    m_programs.Clear();
}

ProgramsTest::~ProgramsTest()
{
    // The installed programs end.
    std::filesystem::remove(m_device.Host(kKeepRunning));
    ProgramController::Release();
    DeviceSettings::Release();
    ce::MessageBoxPolicy::Reset();
}

std::string ProgramsTest::HostPath(const std::string& ce_path)
{
    std::string path = ce_path;
    std::replace(path.begin(), path.end(), '\\', '/');
    // Leading slashes go, which makes the path relative to the device folder: \ResidentFlash\a.exe
    // becomes ResidentFlash/a.exe.
    path.erase(0, path.find_first_not_of('/'));
    return path;
}

std::string ProgramsTest::Ansi(const std::string& utf8)
{
    return ce::AnsiFromWide(ce::WideFromUtf8(utf8));
}

void ProgramsTest::LoadItems(const std::vector<ItemSpec>& items)
{
    const std::string folder = "ResidentFlash/Quilmet/Launcher/";
    m_device.WriteFile(folder + "config.ini",
        std::string("[run]\r\nquilmet=") + kCallProgramPath + "\r\nkatrip=" + kNavigationProgramPath
            + "\r\n[setting]\r\npath=\\ResidentFlash\\state.dat\r\n");
    std::string dat;
    std::vector<std::string> placeholders;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ItemSpec& item = items[i];
        dat += "[" + std::to_string(i) + "]\r\n";
        dat += "title=" + Ansi(item.title) + "\r\naction=" + item.action + "\r\nexepath=" + item.exepath
            + "\r\nexetitle=" + item.exetitle + "\r\nmessage=" + std::to_string(item.message)
            + "\r\nwparam=" + std::to_string(item.wparam) + "\r\nlparam=" + std::to_string(item.lparam)
            + "\r\nerror=" + Ansi(item.error) + "\r\nenable=" + std::to_string(item.enable) + "\r\n";
        // A program installed earlier is left alone and survives the clean-up below. Two items
        // with one path list it once, as the second finds the placeholder there.
        if (!item.exepath.empty() && !m_device.Exists(HostPath(item.exepath))) {
            m_device.WriteFile(HostPath(item.exepath), "");
            placeholders.push_back(HostPath(item.exepath));
        }
    }
    m_device.WriteFile(folder + "launcher.dat", dat);
    ASSERT_TRUE(Settings().LoadConfiguration(m_main, nullptr));
    for (const std::string& placeholder : placeholders)
        std::filesystem::remove(m_device.Host(placeholder));
    ASSERT_EQ(Settings().ItemCount(), static_cast<int>(items.size()));
}

void ProgramsTest::SetUsageLock(bool locked) const
{
    if (locked)
        m_device.WriteFile("ResidentFlash/Quilmet/UseBlock", "");
    else
        std::filesystem::remove(m_device.Host("ResidentFlash/Quilmet/UseBlock"));
}

std::vector<ce::WString> ProgramsTest::PopupTexts() const
{
    std::vector<ce::WString> texts;
    for (const Received& received : m_programs.LogOf(m_main)) {
        // A popup without text still takes its place, as "(none)", so count and order hold.
        if (received.message == launcher::WM_SCREEN_STATE && received.wParam == launcher::SCREEN_POPUP_TEXT)
            texts.push_back(received.text.value_or(u"(none)"));
    }
    return texts;
}

std::vector<Delivery> ProgramsTest::OthersReceived(std::initializer_list<UINT> messages) const
{
    std::vector<Received> others;
    for (const Received& received : m_programs.Log(messages)) {
        if (received.hwnd != m_main)
            others.push_back(received);
    }
    return Deliveries(others);
}

void ProgramsTest::InstallProgram(const std::string& ce_path) const
{
    m_device.WriteFile(kKeepRunning, "");
    // It runs a minute at most, should a test never end.
    m_device.WriteFile(HostPath(ce_path),
        "#!/bin/sh\n"
        "record=\"$CE_ROOT/.started-"
            + BareName(ce_path)
            + "\"\n"
              "{ echo $#; for word in \"$@\"; do echo \"$word\"; done; } > \"$record.new\"\n"
              "mv \"$record.new\" \"$record\"\n"
              "i=0\n"
              "while [ -e \"$CE_ROOT/"
            + std::string(kKeepRunning) + "\" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n");
}

// The record stays after reading, so a test that starts a program twice must remove it in between.
// Its name holds no folder: programs of the same file name share one record.
std::optional<std::vector<std::string>> ProgramsTest::StartedWith(const std::string& ce_path) const
{
    const std::string record = ".started-" + BareName(ce_path);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!m_device.Exists(record)) {
        if (std::chrono::steady_clock::now() >= until)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::istringstream lines(m_device.ReadFile(record));
    std::string line;
    // The count is skipped: "1", "TPEG Only" gives one word, and "0" gives an empty list, which is
    // not the nullopt of a program that did not start.
    std::getline(lines, line);
    std::vector<std::string> words;
    while (std::getline(lines, line))
        words.push_back(line);
    return words;
}

int ProgramsTest::RunningCount(const std::u16string& exe_name)
{
    int count = 0;
    for (const ce::ProcessList::Entry& entry : ce::ProcessList::Running())
        count += ce::EqualsIgnoreCase(entry.exe_name, exe_name) ? 1 : 0;
    return count;
}

}
